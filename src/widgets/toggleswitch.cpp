/*
 * Paints a switch over QAbstractButton, which holds the checked state and handles the mouse and
 * Space. paintEvent reads that state and the focus, and draws track, halo and thumb in this order,
 * each over the one before. keyPressEvent adds Return and Enter as ways to toggle.
 */
#include "toggleswitch.h"

#include "theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace pemora {

namespace {

constexpr int trackWidth = 36;
constexpr int trackHeight = 14;
constexpr int thumbDiameter = 20;
constexpr int margin = 4;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const {
    // Comes to 54 by 28: the height just holds the 20 pixel thumb with the 4 pixel halo around it.
    return {trackWidth + thumbDiameter / 2 + 2 * margin, thumbDiameter + 2 * margin};
}

void ToggleSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF trackRect((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0, trackWidth,
                           trackHeight);
    QColor trackColor = isChecked() ? theme::primary : theme::inactiveMarker;
    trackColor.setAlpha(isChecked() ? 128 : 110);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(trackRect, trackHeight / 2.0, trackHeight / 2.0);

    // The thumb's rim meets the track's end on either side. At the hinted width the track runs
    // from 9 to 45, which puts the centre at 35 when on and 19 when off.
    const qreal thumbX = isChecked() ? trackRect.right() - thumbDiameter / 2.0
                                     : trackRect.left() + thumbDiameter / 2.0;
    const QPointF thumbCentre(thumbX, height() / 2.0);
    // Drawn before the thumb, so that only a ring of it shows.
    if (hasFocus()) {
        QColor halo = theme::primary;
        halo.setAlpha(60);
        painter.setBrush(halo);
        painter.drawEllipse(thumbCentre, thumbDiameter / 2.0 + margin,
                            thumbDiameter / 2.0 + margin);
    }
    painter.setBrush(isChecked() ? theme::primary : theme::thumbOff);
    painter.setPen(QPen(theme::thumbOutline, 1));
    painter.drawEllipse(thumbCentre, thumbDiameter / 2.0, thumbDiameter / 2.0);
}

void ToggleSwitch::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace pemora
