/*
 * Builds the frame of a wizard page: a header with a progress ring and title, and below it a
 * content column that scrolls or keeps its natural height. A header description passes from
 * PageFrame to ContentHeader, which hands the ratio and step number to Indicator and keeps the
 * title. ContentHeader takes the focus as one heading, so the step, title and summary are set as
 * accessible texts on it. Indicator and ContentHeader declare Q_OBJECT in this source file, which
 * is why it ends by including its own moc output.
 */
#include "pageframe.h"

#include "common/theme.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <optional>

namespace pemora {

namespace {

constexpr int ringSize = 70;
constexpr int ringStroke = 4;
constexpr int headerGap = 20;
constexpr int titlePixelSize = 30;
constexpr int ringLabelPixelSize = 18;
constexpr int focusOutlineRoom = 4;

// Tells a missing ratio from a ratio of zero: a missing or null value gives nullopt and a turning
// ring, while 0.0 gives a ring with just its track. A value that cannot be converted to a number
// counts as 0.0.
std::optional<double> ratioOf(const QVariantMap &description) {
    const QVariant value = description.value(headerkeys::circleRatio);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toDouble();
}

// The progress ring with "STEP" over the step number. A missing ratio turns the ring into a
// rotating arc.
class Indicator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double drawnFraction READ drawnFraction)
    Q_PROPERTY(bool indeterminate READ indeterminate)

public:
    explicit Indicator(QWidget *parent) : QWidget(parent), m_label(new QLabel(this)) {
        setObjectName(QStringLiteral("indicator"));
        setFixedSize(ringSize, ringSize);
        setAccessibleName(QStringLiteral("Linear progress indicator"));

        QFont labelFont = m_label->font();
        labelFont.setPixelSize(ringLabelPixelSize);
        m_label->setFont(labelFont);
        m_label->setAlignment(Qt::AlignCenter);
        // Set once, without a layout; this holds because the ring's size was fixed above and does
        // not change.
        m_label->setGeometry(rect());
        m_label->setObjectName(QStringLiteral("indicatorLabel"));

        // One turn in degrees, repeated without end. Each new value merely asks for a repaint;
        // paintEvent reads the current angle itself.
        m_spin.setStartValue(0.0);
        m_spin.setEndValue(360.0);
        m_spin.setDuration(1400);
        m_spin.setLoopCount(-1);
        connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    void setDescription(const QVariantMap &description) {
        m_ratio = ratioOf(description);
        m_label->setText(QStringLiteral("STEP\n") +
                         description.value(headerkeys::stepNum).toString());
        // Starting an animation that already runs has no effect, so a refresh with the same
        // description does not throw the arc back to the top.
        if (indeterminate())
            m_spin.start();
        else
            m_spin.stop();
        update();
    }

    // The clamped fraction the arc covers; 0 while indeterminate.
    double drawnFraction() const { return m_ratio ? std::clamp(*m_ratio, 0.0, 1.0) : 0.0; }
    bool indeterminate() const { return !m_ratio.has_value(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the ellipse, so the rectangle shrinks by half the stroke on each
        // side: 70 pixels with a stroke of 4 leave a ring 66 wide whose outer edge just touches
        // the widget's.
        const QRectF ring = QRectF(rect()).adjusted(ringStroke / 2.0, ringStroke / 2.0,
                                                    -ringStroke / 2.0, -ringStroke / 2.0);
        painter.setPen(QPen(theme::track, ringStroke));
        painter.drawEllipse(ring);

        // Qt counts angles counter-clockwise from three o'clock in 1/16 degree; the arc starts
        // at twelve o'clock and runs clockwise.
        constexpr int top = 90 * 16;
        int start = top;
        // Negative spans run clockwise. A ratio of 0.25 gives -1440, a quarter turn from twelve to
        // three o'clock; ratios above 1 are clamped to one full turn.
        int span = -int(drawnFraction() * 360 * 16);
        if (indeterminate()) {
            // The arc keeps a quarter turn's length and only its start moves: at a spin of 90
            // degrees it starts at 1440 - 1440 = 0, which is three o'clock.
            start = top - int(m_spin.currentValue().toDouble() * 16);
            span = -90 * 16;
        }
        if (span == 0)
            return;
        painter.setPen(QPen(theme::primary, ringStroke, Qt::SolidLine, Qt::FlatCap));
        painter.drawArc(ring, start, span);
    }

private:
    QLabel *m_label;
    std::optional<double> m_ratio;
    QVariantAnimation m_spin;
};

// What assistive technology sees of a page's header: a heading.
class HeadingAccessible : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Heading) {}
};

// Qt asks installed factories by class name, and nullptr passes the question on. The name is
// compared as text, so renaming the class or its namespace must be followed here, or the header
// silently stops being a heading.
QAccessibleInterface *headingFactory(const QString &className, QObject *object) {
    if (className == QLatin1String("pemora::PageFrame::ContentHeader") && object->isWidgetType())
        return new HeadingAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

class PageFrame::ContentHeader : public QWidget {
    Q_OBJECT

public:
    explicit ContentHeader(QWidget *parent)
        : QWidget(parent), m_indicator(new Indicator(this)), m_title(new QLabel(this)) {
        // The static local installs the factory with the first header built and not again for the
        // headers of further pages.
        static const bool factoryInstalled = [] {
            QAccessible::installFactory(headingFactory);
            return true;
        }();
        Q_UNUSED(factoryInstalled);
        setObjectName(QStringLiteral("contentHeader"));
        // In the tab chain, so that Shift+Tab leads back to where the page begins.
        setFocusPolicy(Qt::TabFocus);
        QFont titleFont = m_title->font();
        titleFont.setPixelSize(titlePixelSize);
        titleFont.setWeight(QFont::Bold);
        m_title->setFont(titleFont);
        m_title->setObjectName(QStringLiteral("headerTitle"));

        auto *row = new QHBoxLayout(this);
        // Room for the focus outline around the ring and the title.
        row->setContentsMargins(focusOutlineRoom, focusOutlineRoom, focusOutlineRoom,
                                focusOutlineRoom);
        row->setSpacing(0);
        row->addWidget(m_indicator, 0, Qt::AlignVCenter);
        row->addSpacing(headerGap);
        row->addWidget(m_title, 0, Qt::AlignVCenter);
        row->addStretch();
    }

    void setDescription(const QVariantMap &description) {
        QVariantMap ring;
        if (description.contains(headerkeys::circleRatio))
            ring.insert(headerkeys::circleRatio, description.value(headerkeys::circleRatio));
        ring.insert(headerkeys::stepNum, description.value(headerkeys::stepNum));
        m_indicator->setDescription(ring);
        m_title->setText(description.value(headerkeys::headerText).toString());
        // Both arguments are filled in together, so a percent sign in the title is not mistaken
        // for a place marker.
        const QString name =
            QStringLiteral("STEP %1 %2")
                .arg(description.value(headerkeys::stepNum).toString(), m_title->text());
        // Set only on a real change, so that repeated refreshes do not announce the same name
        // again.
        if (accessibleName() != name)
            setAccessibleName(name);
    }

    void setSummary(const QString &summary) {
        if (accessibleDescription() != summary)
            setAccessibleDescription(summary);
    }

protected:
    // The focus shows as an outline, for those who follow it with their eyes.
    void paintEvent(QPaintEvent *) override {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen of 2 on a rectangle inset by 1 stays inside the widget and within the margin left
        // by focusOutlineRoom.
        painter.setPen(QPen(theme::primary, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }

private:
    Indicator *m_indicator;
    QLabel *m_title;
};

PageFrame::PageFrame(Content content, QWidget *parent)
    : QWidget(parent), m_header(new ContentHeader(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 8);
    layout->setSpacing(16);
    layout->addWidget(m_header);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("contentBody"));
    m_contentLayout = new QVBoxLayout(body);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(12);
    // This stretch must stay the last item: it keeps the elements at the top, and addContent
    // counts on it.
    m_contentLayout->addStretch();

    if (content == Content::Scrolling) {
        m_scrollArea = new QScrollArea(this);
        m_scrollArea->setObjectName(QStringLiteral("contentArea"));
        // It takes the focus so that the keyboard can scroll a long page.
        m_scrollArea->setAccessibleName(QStringLiteral("ページの内容"));
        // A style sheet of its own takes the area off the white of the page, so it is given back.
        m_scrollArea->setStyleSheet(
            QStringLiteral(
                "QScrollArea#contentArea { border: 2px solid transparent;"
                " border-radius: 4px; background: %2; }"
                "QScrollArea#contentArea:focus { border-color: %1; }"
                "QWidget#qt_scrollarea_viewport, QWidget#contentBody { background: %2; }")
                .arg(theme::css(theme::primary), theme::css(theme::surface)));
        // Lets the body follow the width of the area, which matters as the horizontal scroll bar
        // is off.
        m_scrollArea->setWidgetResizable(true);
        m_scrollArea->setFrameShape(QFrame::NoFrame);
        m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scrollArea->setWidget(body);
        layout->addWidget(m_scrollArea);
    } else {
        layout->addWidget(body);
    }
    layout->addStretch();
}

void PageFrame::addContent(QWidget *element) {
    // Inserts just before the closing stretch: the first element goes to index 0 of a layout
    // holding one item, the second to index 1 of two.
    m_contentLayout->insertWidget(m_contentLayout->count() - 1, element);
}

void PageFrame::setHeaderDescription(const QVariantMap &description) {
    m_header->setDescription(description);
}

void PageFrame::setSummary(const QString &summary) {
    m_header->setSummary(summary);
}

void PageFrame::focusHeading() {
    // Screen readers read out what newly takes the focus, so a heading that has it already is
    // given it anew.
    if (m_header->hasFocus())
        m_header->clearFocus();
    m_header->setFocus(Qt::OtherFocusReason);
}

void PageFrame::setWindowInnerHeight(int height) {
    // A page with natural height has no scroll area and ignores the call. The share is cut to
    // whole pixels: a height of 768 gives 460.
    if (m_scrollArea)
        m_scrollArea->setFixedHeight(int(height * contentHeightShare));
}

} // namespace pemora

#include "pageframe.moc"
