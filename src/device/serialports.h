#pragma once

#include <QString>
#include <QStringList>

namespace pemora {

// The names of the machine's serial ports in libserialport's order. Ports without a name are
// left out; a failure that the library reports with an error code 0 gives an empty list.
QStringList listPortNames();

// Looks the port up by name and releases the handle at once: the only access to a port besides
// the listing.
void probePort(const QString &name);

} // namespace pemora
