#pragma once

#include <QColor>

namespace pemora::theme {

// The product colour: the frame's primary colour, the ring's arc, the active step markers and
// the buttons.
inline const QColor primary{0x37, 0x7a, 0x8a};
inline const QColor track{0xe0, 0xe0, 0xe0};
inline const QColor inactiveMarker{0x9e, 0x9e, 0x9e};
inline const QColor border{0xbd, 0xbd, 0xbd};

} // namespace pemora::theme
