#include "picturearea.h"

#include "theme.h"

#include <QPainter>

namespace pemora {

PictureArea::PictureArea(const QString &resourcePath, int height, const QString &description,
                         QWidget *parent)
    : QLabel(parent) {
    setPixmap(QPixmap(resourcePath));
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
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return {};
    QSize drawn = picture.deviceIndependentSize().toSize();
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pictureRect(), pixmap());
}

} // namespace pemora
