#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace pemora {

class Announcer;

// What the header on top of a page shows.
struct PageHeader {
    // The share of the progress ring drawn; none turns the ring into a rotating arc.
    std::optional<double> ringRatio;
    // The number under "STEP" in the ring.
    QString stepNumber;
    QString title;

    friend bool operator==(const PageHeader &, const PageHeader &) = default;
};

// The words of a frame, which its owner chooses.
struct PageFrameTexts {
    // The label inside the ring; %1 is the header's step number.
    QString ringLabel;
    // What a screen reader calls the ring.
    QString ringName;
    // What a screen reader calls the header: %1 is the step number, %2 the title.
    QString headingName;
    // What a screen reader calls the scrolling content area, which the keyboard reaches only
    // while it has something to scroll.
    QString contentName;
};

// The frame a page of steps is drawn in: the header on top (the progress ring with the step
// number, and the title), the page's own content below it. The content either scrolls inside an
// area of limited height or follows the header at its natural height.
//
// The header is the page's heading for the keyboard and for screen readers: named by the step
// number and the title, described by the page's text, so that arriving on it reads out the whole
// page.
class PageFrame : public QWidget {
    Q_OBJECT

public:
    enum class Content { Scrolling, Natural };

    PageFrame(Content content, const PageFrameTexts &texts, QWidget *parent = nullptr);

    void setHeader(const PageHeader &header);

    // Brings what a screen reader finds on the page up to date with what it shows: the heading's
    // description (and the content area's) is the page's visible text, in reading order, pictures
    // by their names; controls are left out, as they are read out when they take the focus. With
    // announceChanges, what is new since the last update is also spoken at once, wherever the
    // focus is, without interrupting: the new lines, or the title and the whole page when the
    // title has changed.
    void updateReading(bool announceChanges);

    // Gives the keyboard focus to the heading, so that a screen reader says where the user now
    // is and reads the page.
    void focusHeading();

    // The scrolling content takes this share of the window's inner height, or what is left under
    // the header when that is less.
    static constexpr double contentHeightShare = 0.6;
    void setWindowInnerHeight(int height);

protected:
    // Appends an element to the content, below the ones added before.
    void addContent(QWidget *element);

private:
    // The row on top: the progress ring, a gap and the title. Private to this frame and defined
    // with it.
    class Heading;
    QStringList readableText() const;

    Heading *m_heading;
    Announcer *m_announcer;
    QScrollArea *m_scrollArea = nullptr;
    QVBoxLayout *m_contentLayout;
    // The title and the text as they were at the last update.
    QString m_readTitle;
    QStringList m_readText;
};

} // namespace pemora
