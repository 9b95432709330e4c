#pragma once

#include <QLabel>
#include <QPixmap>

namespace pemora {

// A white area of fixed height (and at most the page width) that shows a picture centred,
// scaled down to fit when it is larger, never enlarged. The picture is a PNG with copies drawn at
// two and three times its size beside it ("NAME@2x.png", "NAME@3x.png"); the area draws from the
// copy that suits the screen's pixel density, so it stays sharp at any scale, and keeps what it
// drew until its size or the density changes. A label holding the picture, so that screen
// readers take it for a graphic and read its description.
class PictureArea : public QLabel {
    Q_OBJECT

public:
    static constexpr int areaWidth = 900;

    PictureArea(const QString &pngResourcePath, int height, const QString &description,
                QWidget *parent = nullptr);

    // The rectangle the picture is drawn into, for the current size of the area.
    QRect pictureRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QPixmap &drawnFor(const QSize &size);

    QString m_path;
    QPixmap m_drawn;
    QSize m_naturalSize;
};

// The picture at path (a PNG with its high-density copies beside it) at a size in logical pixels
// (its own size when the size is not valid) for a screen of the given pixel density; a null
// pixmap when there is no such picture.
QPixmap pictureAt(const QString &pngPath, const QSize &size, qreal devicePixelRatio);

} // namespace pemora
