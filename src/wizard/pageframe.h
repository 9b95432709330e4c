#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace pemora {

// The keys of a header description.
namespace headerkeys {
// double: the share of the ring drawn; missing means a rotating ring.
inline const QString circleRatio = QStringLiteral("circleRatio");
// text: the step number under "STEP".
inline const QString stepNum = QStringLiteral("stepNum");
// text: the page title.
inline const QString headerText = QStringLiteral("headerText");
} // namespace headerkeys

// The frame every page shares: the step header on top, the page's own content below it. The
// content either scrolls inside an area of limited height or, on the last page, follows the
// header at its natural height.
class PageFrame : public QWidget {
    Q_OBJECT

public:
    enum class Content { Scrolling, Natural };

    explicit PageFrame(Content content, QWidget *parent = nullptr);

    // Other keys than those of headerkeys are ignored.
    void setHeaderDescription(const QVariantMap &description);

    // The line that says how things stand on the page, read out with the heading; empty for none.
    void setSummary(const QString &summary);

    // Gives the keyboard focus to the page's heading, which names the step and the page ("STEP 2
    // 準備"), so that a screen reader says where the user now is. A heading that has the focus
    // already takes it anew, to be read out again.
    void focusHeading();

    // The scrolling content takes this share of the window's inner height.
    static constexpr double contentHeightShare = 0.6;
    void setWindowInnerHeight(int height);

protected:
    // Appends an element to the content, below the ones added before.
    void addContent(QWidget *element);

private:
    // The row on top: the progress ring with the step number, a gap and the title. Private to
    // this frame and defined with it.
    class ContentHeader;

    ContentHeader *m_header;
    QScrollArea *m_scrollArea = nullptr;
    QVBoxLayout *m_contentLayout;
};

} // namespace pemora
