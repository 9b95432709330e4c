#pragma once

#include <QLabel>

namespace pemora {

// A white area of fixed height (and at most the page width) that shows a picture centred,
// scaled down to fit when it is larger, never enlarged. A label holding the picture, so that
// screen readers take it for a graphic and read its description.
class PictureArea : public QLabel {
    Q_OBJECT

public:
    static constexpr int areaWidth = 900;

    PictureArea(const QString &resourcePath, int height, const QString &description,
                QWidget *parent = nullptr);

    // The rectangle the picture is drawn into, for the current size of the area.
    QRect pictureRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace pemora
