#include "picturearea.h"

#include "theme.h"

#include <QPainter>
#include <QSvgRenderer>

namespace pemora {

QPixmap renderPicture(QSvgRenderer &picture, const QSize &size, qreal devicePixelRatio) {
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    picture.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

PictureArea::PictureArea(const QString &svgResourcePath, int height, const QString &description,
                         QWidget *parent)
    : QLabel(parent), m_picture(new QSvgRenderer(svgResourcePath, this)) {
    // What the label holds is what accessibility and anyone asking see; the screen gets the
    // picture drawn anew at its own density.
    setPixmap(renderPicture(*m_picture, m_picture->defaultSize(), devicePixelRatioF()));
    setFixedHeight(height);
    setMaximumWidth(areaWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(description);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, theme::surface);
    setPalette(white);
}

QRect PictureArea::pictureRect() const {
    if (!m_picture->isValid())
        return {};
    QSize drawn = m_picture->defaultSize();
    if (drawn.width() > width() || drawn.height() > height())
        drawn = drawn.scaled(size(), Qt::KeepAspectRatio);
    return {QPoint((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn};
}

QSize PictureArea::sizeHint() const {
    return {areaWidth, height()};
}

QSize PictureArea::minimumSizeHint() const {
    return {1, height()};
}

void PictureArea::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    m_picture->render(&painter, QRectF(pictureRect()));
}

} // namespace pemora
