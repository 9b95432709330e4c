#include "pageframe.h"

#include "announcer.h"
#include "progressring.h"
#include "theme.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pemora {

namespace {

constexpr int headerGap = 20;
constexpr int titlePixelSize = 30;
constexpr int focusOutlineRoom = 4;

// What assistive technology sees of a page's header: a heading whose text is its name, as a
// heading on a web page has. Orca from version 48 on reads a heading by its text alone and would
// otherwise say no more than "heading"; earlier ones read the same words from the name.
class HeadingAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit HeadingAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Heading) {}

    using QAccessibleWidget::text;

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(int startOffset, int endOffset) const override {
        return heading().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(heading().size()); }
    QString attributes(int, int *startOffset, int *endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Read only, with neither a caret nor a selection, and drawn as one piece.
    void selection(int, int *startOffset, int *endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}

private:
    QString heading() const { return text(QAccessible::Name); }
};

QAccessibleInterface *headingFactory(const QString &className, QObject *object) {
    if (className == QLatin1String("pemora::PageFrame::Heading") && object->isWidgetType())
        return new HeadingAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

void appendReadableText(const QLayout *layout, QStringList &text);

// Appends what a screen reader reads of an element and of what it holds: a label by its text, a
// picture by its name. A control is left out, and so is a label that names one: each is read out
// when it takes the focus.
void appendReadableText(QWidget *element, QStringList &text) {
    if (element->isHidden() || (element->focusPolicy() & Qt::TabFocus))
        return;
    if (auto *label = qobject_cast<QLabel *>(element)) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
        const QString line = accessible ? accessible->text(QAccessible::Name) : label->text();
        if (!label->buddy() && !line.trimmed().isEmpty())
            text.append(line);
    } else if (element->layout()) {
        appendReadableText(element->layout(), text);
    }
}

// In the order of the layout, which is the order on the screen.
void appendReadableText(const QLayout *layout, QStringList &text) {
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem *item = layout->itemAt(index);
        if (item->widget())
            appendReadableText(item->widget(), text);
        else if (item->layout())
            appendReadableText(item->layout(), text);
    }
}

QStringList linesNotIn(const QStringList &lines, const QStringList &before) {
    QStringList added;
    for (const QString &line : lines) {
        if (!before.contains(line))
            added.append(line);
    }
    return added;
}

void describe(QWidget *widget, const QString &description) {
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

} // namespace

class PageFrame::Heading : public QWidget {
    Q_OBJECT

public:
    Heading(const PageFrameTexts &texts, QWidget *parent)
        : QWidget(parent), m_ringLabel(texts.ringLabel), m_name(texts.headingName),
          m_ring(new ProgressRing(this)), m_title(new QLabel(this)) {
        static const bool factoryInstalled = [] {
            QAccessible::installFactory(headingFactory);
            return true;
        }();
        Q_UNUSED(factoryInstalled);
        setObjectName(QStringLiteral("contentHeader"));
        // In the tab chain, so that Shift+Tab leads back to where the page begins.
        setFocusPolicy(Qt::TabFocus);
        m_ring->setAccessibleName(texts.ringName);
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
        m_ring->setLabel(m_ringLabel.arg(header.stepNumber));
        m_title->setText(header.title);
        const QString name = m_name.arg(header.stepNumber, header.title);
        if (accessibleName() != name)
            setAccessibleName(name);
    }

    QString title() const { return m_title->text(); }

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
    QString m_ringLabel;
    QString m_name;
    ProgressRing *m_ring;
    QLabel *m_title;
};

PageFrame::PageFrame(Content content, const PageFrameTexts &texts, QWidget *parent)
    : QWidget(parent), m_heading(new Heading(texts, this)), m_announcer(new Announcer(this)) {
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
        m_scrollArea->setAccessibleName(texts.contentName);
        // A stop for the keyboard only while there is something to scroll, so that a short page
        // has no stop that would only repeat it.
        const Qt::FocusPolicy scrollingFocus = m_scrollArea->focusPolicy();
        m_scrollArea->setFocusPolicy(Qt::NoFocus);
        connect(m_scrollArea->verticalScrollBar(), &QScrollBar::rangeChanged, m_scrollArea,
                [area = m_scrollArea, scrollingFocus](int, int maximum) {
                    area->setFocusPolicy(maximum > 0 ? scrollingFocus : Qt::NoFocus);
                });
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

QStringList PageFrame::readableText() const {
    QStringList text;
    appendReadableText(m_contentLayout, text);
    return text;
}

void PageFrame::updateReading(bool announceChanges) {
    const QString title = m_heading->title();
    const QStringList text = readableText();
    if (announceChanges) {
        // A new title makes a new page of the same step (a result, a verdict): it is read whole.
        const QStringList news =
            title != m_readTitle ? QStringList{title} + text : linesNotIn(text, m_readText);
        if (!news.isEmpty())
            m_announcer->say(news.join(u'\n'));
    }
    m_readTitle = title;
    m_readText = text;
    const QString description = text.join(u'\n');
    describe(m_heading, description);
    if (m_scrollArea)
        describe(m_scrollArea, description);
}

void PageFrame::focusHeading() {
    m_heading->setFocus(Qt::OtherFocusReason);
}

void PageFrame::setWindowInnerHeight(int height) {
    if (m_scrollArea)
        m_scrollArea->setMaximumHeight(int(height * contentHeightShare));
}

} // namespace pemora

#include "pageframe.moc"
