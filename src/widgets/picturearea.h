#pragma once

#include <QLabel>

class QSvgRenderer;

namespace pemora {

// A white area of fixed height (and at most the page width) that shows a picture centred,
// scaled down to fit when it is larger, never enlarged. The picture is drawn from its SVG at the
// screen's pixel density, so it stays sharp at any scale. A label holding the picture, so that
// screen readers take it for a graphic and read its description.
class PictureArea : public QLabel {
    Q_OBJECT

public:
    static constexpr int areaWidth = 900;

    PictureArea(const QString &svgResourcePath, int height, const QString &description,
                QWidget *parent = nullptr);

    // The rectangle the picture is drawn into, for the current size of the area.
    QRect pictureRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSvgRenderer *m_picture;
};

// A picture drawn from an SVG at a size in logical pixels for a screen of the given pixel
// density.
QPixmap renderPicture(QSvgRenderer &picture, const QSize &size, qreal devicePixelRatio);

} // namespace pemora
