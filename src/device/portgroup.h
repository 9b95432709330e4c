#pragma once

#include <QString>

namespace pemora {

// The group that owns a serial port's device file (dialout on Debian, Ubuntu and Fedora, uucp on
// Arch): joining it is what lets a user open the port. Empty when the file or its group cannot
// be read.
QString portGroup(const QString &port);

} // namespace pemora
