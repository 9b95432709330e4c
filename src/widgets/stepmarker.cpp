/*
 * Paints a filled circle with a number in it; setActive stores the state and asks for a repaint,
 * which picks the fill.
 */
#include "stepmarker.h"

#include "theme.h"

#include <QPainter>

namespace pemora {

namespace {

constexpr int markerDiameter = 24;

} // namespace

StepMarker::StepMarker(const QString &number, QWidget *parent) : QWidget(parent), m_number(number) {
    setFixedSize(markerDiameter, markerDiameter);
}

void StepMarker::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void StepMarker::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without an outline the circle fits the widget's rectangle exactly; the text needs a pen, so
    // one is set again below.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_active ? theme::primary : theme::inactiveMarker);
    painter.drawEllipse(rect());
    QFont numberFont = font();
    numberFont.setPixelSize(12);
    painter.setFont(numberFont);
    painter.setPen(theme::onPrimary);
    painter.drawText(rect(), Qt::AlignCenter, m_number);
}

} // namespace pemora
