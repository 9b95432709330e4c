#pragma once

#include <QRect>
#include <QString>

namespace pemora::test {

// A rectangle as a failure message names it: "900×750 at (200, 100)".
inline QString described(const QRect &rect) {
    return QStringLiteral("%1×%2 at (%3, %4)")
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y());
}

} // namespace pemora::test
