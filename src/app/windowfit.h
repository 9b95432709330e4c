#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace pemora {

// Where the window opens and how small it may get, on a screen large enough for it: the rectangle
// from (200, 100) to (1100, 850).
inline constexpr QRect preferredWindowGeometry{200, 100, 900, 750};
inline constexpr QSize preferredMinimumWindowSize{900, 750};

// Room left for a desktop panel where the window system tells no work area.
inline constexpr int assumedPanelHeight = 32;

struct WindowFit {
    QRect geometry;
    QSize minimumSize;

    friend bool operator==(const WindowFit &, const WindowFit &) = default;
};

// The area a window may take on a screen. Wayland compositors place windows themselves and tell
// no work area (the screen's available geometry is the whole output), so room is kept there for
// a panel.
QRect usableArea(const QRect &availableGeometry, bool workAreaKnown);

// The geometry (without the frame) and the minimum size that keep a window, its title bar and
// frame included, inside the usable area. A window that fits keeps its geometry and takes the
// preferred minimum. One that does not shrinks, never below what the area holds, and moves
// inside; its minimum shrinks with the area, so that the user can still make it fit.
WindowFit fitWindow(const QRect &area, const QMargins &frame, const QRect &wanted);

} // namespace pemora
