/*
 * Lists the serial ports and reads one port's identity through the function table of the shared
 * SerialPortLibrary, whose first use loads the library and can throw LibraryLoadError. Both
 * operations make the library call, arm a scope guard for what it handed out, and then let
 * checkedResult() turn a failure into an exception. Texts are copied into QStrings while the list
 * or handle still exists, so the results outlive it.
 */
#include "serialports.h"

#include "common/error.h"
#include "porterror.h"
#include "serialportlibrary.h"

#include <QScopeGuard>
#include <QStringDecoder>

namespace pemora {

namespace {

// Port names are bytes to the operating system; names that are not UTF-8 keep every byte as one
// character.
QString decodeLibraryText(const char *text) {
    const QByteArrayView bytes(text, qstrlen(text));
    // Stateless makes a sequence cut off at the end an error rather than a remainder held for a
    // next call. ConvertInitialBom keeps a leading byte order mark as a character, so the name
    // loses nothing.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    // The decoder's call is lazy: converting to QString does the work, so hasError() is meaningful
    // only after this line.
    QString decoded = utf8(bytes);
    if (!utf8.hasError())
        return decoded;
    return QString::fromLatin1(bytes);
}

// Passes a result of 0 or more through and throws for a negative one. The exception is a failure
// with a message but error code 0: its negative result is returned, so a caller may still have to
// test it.
int checkedResult(const SerialPortLibrary::Functions &library, sp_return result) {
    if (result >= 0)
        return result;
    // The code comes first: fetching the message may allocate and disturb errno, from which the
    // library reads the code.
    const int code = library.lastErrorCode();
    char *rawMessage = library.lastErrorMessage();
    if (!rawMessage)
        throw Error(QStringLiteral("A libserialport call failed with result %1 and error code %2, "
                                   "and no error message")
                        .arg(int(result))
                        .arg(code));
    const QString message = decodeLibraryText(rawMessage);
    // The message is the library's allocation, so its own function releases it, after the copy
    // above.
    library.freeErrorMessage(rawMessage);
    if (code != 0)
        throw PortError(message, code);
    return result;
}

// A text the library may not have; it keeps the text, so nothing is released.
QString optionalLibraryText(const char *text) {
    return text ? decodeLibraryText(text) : QString();
}

PortIdentity identityOf(const SerialPortLibrary::Functions &library, const sp_port *port) {
    PortIdentity identity;
    identity.description = optionalLibraryText(library.getPortDescription(port));
    identity.usb = library.getPortTransport(port) == SP_TRANSPORT_USB;
    if (!identity.usb)
        return identity;
    int vendorId = 0;
    int productId = 0;
    // A failure here leaves both ids unset instead of ending the probe, and the texts are still
    // read.
    if (library.getPortUsbVidPid(port, &vendorId, &productId) == SP_OK) {
        identity.vendorId = vendorId;
        identity.productId = productId;
    }
    identity.manufacturer = optionalLibraryText(library.getPortUsbManufacturer(port));
    identity.product = optionalLibraryText(library.getPortUsbProduct(port));
    identity.serialNumber = optionalLibraryText(library.getPortUsbSerial(port));
    return identity;
}

} // namespace

QStringList listPortNames() {
    const auto &library = SerialPortLibrary::instance().functions();
    sp_port **ports = nullptr;
    const sp_return result = library.listPorts(&ports);
    // Armed before checkedResult(), which can throw; the null test covers a call that handed out
    // nothing.
    const auto freeList = qScopeGuard([&] {
        if (ports)
            library.freePortList(ports);
    });
    if (checkedResult(library, result) != 0 || !ports)
        return {};

    QStringList names;
    // The array has no count: a null pointer ends it.
    for (sp_port **port = ports; *port; ++port) {
        if (const char *name = library.getPortName(*port))
            names.append(decodeLibraryText(name));
    }
    return names;
}

PortIdentity probePort(const QString &name) {
    const auto &library = SerialPortLibrary::instance().functions();
    const QByteArray encodedName = name.toUtf8();
    sp_port *port = nullptr;
    const sp_return result = library.getPortByName(encodedName.constData(), &port);
    const auto freePort = qScopeGuard([&] {
        if (port)
            library.freePort(port);
    });
    checkedResult(library, result);
    return port ? identityOf(library, port) : PortIdentity();
}

QString portIdentityText(const PortIdentity &identity) {
    if (!identity.usb)
        return QStringLiteral("not USB");
    const auto id = [](const std::optional<int> &value) {
        // Pads to four hexadecimal digits: 1027 is 0x403 and gives "0403".
        return value ? QStringLiteral("%1").arg(*value, 4, 16, QLatin1Char('0'))
                     : QStringLiteral("unknown");
    };
    const auto quoted = [](const QString &text) {
        return text.isEmpty() ? QStringLiteral("unknown") : u'"' + text + u'"';
    };
    // One arg() call fills all six places at once, so a "%1" inside a device's own text is not
    // replaced.
    return QStringLiteral("USB, vendor id %1, product id %2, manufacturer %3, product %4, "
                          "serial number %5, description %6")
        .arg(id(identity.vendorId), id(identity.productId), quoted(identity.manufacturer),
             quoted(identity.product), quoted(identity.serialNumber), quoted(identity.description));
}

} // namespace pemora
