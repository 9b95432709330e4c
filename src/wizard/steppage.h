#pragma once

#include <QVariantMap>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace pemora {

// The frame every page shares: the step header on top, the page's own content below it. The
// content either scrolls inside an area of limited height or, on the last page, follows the
// header at its natural height.
class StepPage : public QWidget {
    Q_OBJECT

public:
    enum class Content { Scrolling, Natural };

    explicit StepPage(Content content, QWidget *parent = nullptr);

    // The header description: "circleRatio" (double; missing means indeterminate), "stepNum" and
    // "headerText".
    void setHeaderDescription(const QVariantMap &description);

    // The scrolling content takes this share of the window's inner height.
    static constexpr double contentHeightShare = 0.6;
    void setWindowInnerHeight(int height);

protected:
    // Appends an element to the content, below the ones added before.
    void addContent(QWidget *element);

private:
    QWidget *m_header; // the file-private header row
    QScrollArea *m_scrollArea = nullptr;
    QVBoxLayout *m_contentLayout;
};

} // namespace pemora
