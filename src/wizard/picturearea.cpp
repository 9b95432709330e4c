/*
 * Shows one picture centred on a white strip of fixed height, shrinking it to fit but never
 * enlarging it.
 */
#include "picturearea.h"

#include <QPainter>

namespace pemora {

PictureArea::PictureArea(const QString &resourcePath, int height, const QString &description,
                         QWidget *parent)
    : QWidget(parent), m_picture(resourcePath) {
    setFixedHeight(height);
    setMaximumWidth(areaWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(description);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

QRect PictureArea::pictureRect() const {
    if (m_picture.isNull())
        return {};
    // The size is taken without the device pixel ratio, so a high-density picture keeps its
    // intended size.
    const QSizeF logical = m_picture.deviceIndependentSize();
    QSize drawn = logical.toSize();
    // In an area of 600 by 200, a picture of 800 by 200 becomes 600 by 150, drawn at (0, 25).
    if (drawn.width() > width() || drawn.height() > height())
        drawn = drawn.scaled(size(), Qt::KeepAspectRatio);
    return {QPoint((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn};
}

QSize PictureArea::sizeHint() const {
    return {areaWidth, height()};
}

// A width of 1 lets a layout narrow the area below the picture's width.
QSize PictureArea::minimumSizeHint() const {
    return {1, height()};
}

void PictureArea::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pictureRect(), m_picture);
}

} // namespace pemora
