#include "windowfit.h"

#include <algorithm>

namespace pemora {

namespace {

// The first position from which a length fits between the area's start and end.
int placedWithin(int wanted, int areaStart, int areaLength, int length) {
    return std::clamp(wanted, areaStart, areaStart + areaLength - length);
}

} // namespace

QRect usableArea(const QRect &availableGeometry, bool workAreaKnown) {
    if (workAreaKnown)
        return availableGeometry;
    return availableGeometry.adjusted(0, assumedPanelHeight, 0, 0);
}

WindowFit fitWindow(const QRect &area, const QMargins &frame, const QRect &wanted) {
    const QSize room = area.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    const QSize minimum = preferredMinimumWindowSize.boundedTo(room);
    // A window that fits already comes out of this unchanged.
    const QSize size = wanted.size().expandedTo(minimum).boundedTo(room);
    const QSize framed = size.grownBy(frame);
    const QPoint framePosition(
        placedWithin(wanted.x() - frame.left(), area.x(), area.width(), framed.width()),
        placedWithin(wanted.y() - frame.top(), area.y(), area.height(), framed.height()));
    return {QRect(framePosition + QPoint(frame.left(), frame.top()), size), minimum};
}

} // namespace pemora
