#include "picturearea.h"

#include "theme.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pemora {

namespace {

// The PNG at path, read by Qt's own PNG reader: one that guesses would load every image format
// plugin (the SVG one, and Qt SVG with it) to ask which can read the file.
QImage readPng(const QString &path) {
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The densities the copies beside a picture are drawn for.
constexpr int largestCopy = 3;

// The copy drawn for the smallest density not below the screen's, so that it is only ever scaled
// down (a density beyond the largest copy scales that one up), with the density it is drawn for.
QImage copyFor(const QString &pngPath, qreal devicePixelRatio) {
    const int density = std::clamp(int(std::ceil(devicePixelRatio - 0.01)), 1, largestCopy);
    QString copy = pngPath;
    if (density > 1)
        copy.insert(copy.size() - int(qstrlen(".png")), QStringLiteral("@%1x").arg(density));
    QImage image = readPng(copy);
    image.setDevicePixelRatio(density);
    return image;
}

} // namespace

QPixmap pictureAt(const QString &pngPath, const QSize &size, qreal devicePixelRatio) {
    QImage image = copyFor(pngPath, devicePixelRatio);
    const QSize logical = size.isValid() ? size : image.deviceIndependentSize().toSize();
    const QSize pixels = (QSizeF(logical) * devicePixelRatio).toSize();
    if (image.isNull() || pixels.isEmpty())
        return {};
    if (image.size() != pixels)
        image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(std::move(image));
}

PictureArea::PictureArea(const QString &pngResourcePath, int height, const QString &description,
                         QWidget *parent)
    : QLabel(parent), m_path(pngResourcePath),
      m_drawn(pictureAt(pngResourcePath, {}, devicePixelRatioF())),
      m_naturalSize(m_drawn.deviceIndependentSize().toSize()) {
    // What the label holds is what accessibility and anyone asking see; the screen gets the
    // picture at its own density.
    setPixmap(m_drawn);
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
    if (m_naturalSize.isEmpty())
        return {};
    QSize drawn = m_naturalSize;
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

const QPixmap &PictureArea::drawnFor(const QSize &size) {
    const qreal density = devicePixelRatioF();
    if (m_drawn.deviceIndependentSize().toSize() != size || m_drawn.devicePixelRatio() != density)
        m_drawn = pictureAt(m_path, size, density);
    return m_drawn;
}

void PictureArea::paintEvent(QPaintEvent *) {
    const QRect rect = pictureRect();
    if (rect.isEmpty())
        return;
    QPainter painter(this);
    painter.drawPixmap(rect.topLeft(), drawnFor(rect.size()));
}

} // namespace pemora
