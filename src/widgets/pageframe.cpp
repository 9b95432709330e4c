#include "pageframe.h"

#include "progressring.h"
#include "theme.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pemora {

namespace {

constexpr int headerGap = 20;
constexpr int titlePixelSize = 30;
constexpr int focusOutlineRoom = 4;

// What assistive technology sees of a page's header: a heading.
class HeadingAccessible : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Heading) {}
};

QAccessibleInterface *headingFactory(const QString &className, QObject *object) {
    if (className == QLatin1String("pemora::PageFrame::Heading") && object->isWidgetType())
        return new HeadingAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

class PageFrame::Heading : public QWidget {
    Q_OBJECT

public:
    explicit Heading(QWidget *parent)
        : QWidget(parent), m_ring(new ProgressRing(this)), m_title(new QLabel(this)) {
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
        row->addWidget(m_ring, 0, Qt::AlignVCenter);
        row->addSpacing(headerGap);
        row->addWidget(m_title, 0, Qt::AlignVCenter);
        row->addStretch();
    }

    void setHeader(const PageHeader &header) {
        m_ring->setRatio(header.ringRatio);
        m_ring->setStepNumber(header.stepNumber);
        m_title->setText(header.title);
        const QString name = QStringLiteral("STEP %1 %2").arg(header.stepNumber, header.title);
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
        painter.setPen(QPen(theme::primary, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }

private:
    ProgressRing *m_ring;
    QLabel *m_title;
};

PageFrame::PageFrame(Content content, QWidget *parent)
    : QWidget(parent), m_heading(new Heading(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 8);
    layout->setSpacing(16);
    layout->addWidget(m_heading);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("contentBody"));
    m_contentLayout = new QVBoxLayout(body);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(12);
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
        m_scrollArea->setWidgetResizable(true);
        m_scrollArea->setFrameShape(QFrame::NoFrame);
        m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Up to its share of the window, and less where a low window leaves less room under the
        // header, so that the buttons under the page stay in the window.
        m_scrollArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        m_scrollArea->setWidget(body);
        // The area grows before the stretch under it does.
        layout->addWidget(m_scrollArea, 1);
    } else {
        layout->addWidget(body);
    }
    layout->addStretch();
}

void PageFrame::addContent(QWidget *element) {
    m_contentLayout->insertWidget(m_contentLayout->count() - 1, element);
}

void PageFrame::setHeader(const PageHeader &header) {
    m_heading->setHeader(header);
}

void PageFrame::setSummary(const QString &summary) {
    m_heading->setSummary(summary);
}

void PageFrame::focusHeading() {
    // Screen readers read out what newly takes the focus, so a heading that has it already is
    // given it anew.
    if (m_heading->hasFocus())
        m_heading->clearFocus();
    m_heading->setFocus(Qt::OtherFocusReason);
}

void PageFrame::setWindowInnerHeight(int height) {
    if (m_scrollArea)
        m_scrollArea->setMaximumHeight(int(height * contentHeightShare));
}

} // namespace pemora

#include "pageframe.moc"
