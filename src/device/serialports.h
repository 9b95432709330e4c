#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace pemora {

// The names of the machine's serial ports in libserialport's order. Ports without a name are
// left out; a failure that the library reports with an error code 0 gives an empty list.
QStringList listPortNames();

// What libserialport tells of the hardware behind a port, the way support asks for it. A text
// the library does not know is empty.
struct PortIdentity {
    bool usb = false;
    // Known for a USB port whose descriptor could be read.
    std::optional<int> vendorId;
    std::optional<int> productId;
    QString manufacturer;
    QString product;
    QString serialNumber;
    QString description;

    friend bool operator==(const PortIdentity &, const PortIdentity &) = default;
};

// Looks the port up by name, reads its identity from the handle and releases the handle at once:
// the only access to a port besides the listing.
PortIdentity probePort(const QString &name);

// The identity on one line: "not USB", or the USB ids (hexadecimal, as lsusb shows them) and the
// texts, "unknown" where the library had none.
QString portIdentityText(const PortIdentity &identity);

} // namespace pemora
