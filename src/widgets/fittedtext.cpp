/*
 * Text is measured and painted in one unscaled font, and the painter's scale does the shrinking.
 * The height reported to the layout comes from the same factor as the painting, so the two agree
 * at a given width.
 */
#include "fittedtext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pemora {

FittedText::FittedText(const QString &text, int pixelSize, QWidget *parent) : QLabel(text, parent) {
    m_font = font();
    m_font.setPixelSize(pixelSize);
    setObjectName(QStringLiteral("fittedText"));
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize FittedText::naturalSize() const {
    const QFontMetricsF metrics(m_font);
    // The rectangle is far larger than the text and no wrapping is asked for, so only line breaks
    // in the text itself start new lines.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft, text());
    return {int(std::ceil(bounds.width())), int(std::ceil(bounds.height()))};
}

double FittedText::scaleForWidth(int width) const {
    const QSize natural = naturalSize();
    // Text without width also ends here, which keeps the division below from dividing by zero. A
    // natural width of 400 in 300 pixels gives 0.75, and a natural height of 100 then becomes 75.
    if (natural.width() <= 0 || width >= natural.width())
        return 1.0;
    return std::max(0.0, double(width) / natural.width());
}

QSize FittedText::sizeHint() const {
    return naturalSize();
}

QSize FittedText::minimumSizeHint() const {
    // Lets a layout make the label narrower than its text, without which it would not come to
    // shrink.
    return {1, 1};
}

int FittedText::heightForWidth(int width) const {
    return int(std::ceil(naturalSize().height() * scaleForWidth(width)));
}

void FittedText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double factor = scale();
    painter.scale(factor, factor);
    painter.setFont(m_font);
    painter.setPen(palette().color(QPalette::WindowText));
    const QSize natural = naturalSize();
    painter.drawText(QRectF(0, 0, natural.width(), natural.height()), Qt::AlignLeft, text());
}

} // namespace pemora
