/*
 * Draws a ring whose arc either covers a fixed share or keeps turning. setRatio stores the share
 * and starts or stops the looping animation; both the animation's ticks and setRatio just ask for
 * a repaint, and paintEvent works out the arc from the share or from the animation's current
 * value. The text is a child label laid over the whole ring, so the painting code doesn't deal
 * with it.
 */
#include "progressring.h"

#include "theme.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace pemora {

namespace {

constexpr int ringSize = 70;
constexpr int ringStroke = 4;
constexpr int labelPixelSize = 18;

} // namespace

ProgressRing::ProgressRing(QWidget *parent) : QWidget(parent), m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("indicator"));
    setFixedSize(ringSize, ringSize);

    QFont labelFont = m_label->font();
    labelFont.setPixelSize(labelPixelSize);
    m_label->setFont(labelFont);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setGeometry(rect());
    m_label->setObjectName(QStringLiteral("indicatorLabel"));

    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(1400);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Without this the share would be unset, and the ring would count as indeterminate while its
    // animation stands still.
    setRatio(0.0);
}

void ProgressRing::setRatio(std::optional<double> ratio) {
    m_ratio = ratio;
    if (indeterminate())
        m_spin.start();
    else
        m_spin.stop();
    update();
}

void ProgressRing::setLabel(const QString &text) {
    m_label->setText(text);
}

double ProgressRing::drawnFraction() const {
    return m_ratio ? std::clamp(*m_ratio, 0.0, 1.0) : 0.0;
}

void ProgressRing::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(ringStroke / 2.0, ringStroke / 2.0,
                                                -ringStroke / 2.0, -ringStroke / 2.0);
    painter.setPen(QPen(theme::track, ringStroke));
    painter.drawEllipse(ring);

    // Qt counts angles counter-clockwise from three o'clock in 1/16 degree; the arc starts at
    // twelve o'clock and runs clockwise.
    constexpr int top = 90 * 16;
    int start = top;
    // Negative spans run clockwise: a share of 0.25 gives -(0.25 * 360 * 16) = -1440, a quarter
    // turn.
    int span = -int(drawnFraction() * 360 * 16);
    if (indeterminate()) {
        // The animation moves the start of a fixed quarter arc; 360 degrees lands where 0 does, so
        // the loop shows no jump.
        start = top - int(m_spin.currentValue().toDouble() * 16);
        span = -90 * 16;
    }
    if (span == 0)
        return;
    painter.setPen(QPen(theme::primary, ringStroke, Qt::SolidLine, Qt::FlatCap));
    painter.drawArc(ring, start, span);
}

} // namespace pemora
