#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace pemora {

// What the header on top of a page shows.
struct PageHeader {
    // The share of the progress ring drawn; none turns the ring into a rotating arc.
    std::optional<double> ringRatio;
    // The number under "STEP" in the ring.
    QString stepNumber;
    QString title;

    friend bool operator==(const PageHeader &, const PageHeader &) = default;
};

// The frame a page of steps is drawn in: the header on top (the progress ring with the step
// number, and the title), the page's own content below it. The content either scrolls inside an
// area of limited height or follows the header at its natural height.
//
// The header is the page's heading for the keyboard and for screen readers: named "STEP <number>
// <title>", with the page's summary as its description.
class PageFrame : public QWidget {
    Q_OBJECT

public:
    enum class Content { Scrolling, Natural };

    explicit PageFrame(Content content, QWidget *parent = nullptr);

    void setHeader(const PageHeader &header);

    // The line that says how things stand on the page, read out with the heading; empty for none.
    void setSummary(const QString &summary);

    // Gives the keyboard focus to the heading, so that a screen reader says where the user now
    // is. A heading that has the focus already takes it anew, to be read out again.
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

    Heading *m_heading;
    QScrollArea *m_scrollArea = nullptr;
    QVBoxLayout *m_contentLayout;
};

} // namespace pemora
