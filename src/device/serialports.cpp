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
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    QString decoded = utf8(bytes);
    if (!utf8.hasError())
        return decoded;
    return QString::fromLatin1(bytes);
}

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
    library.freeErrorMessage(rawMessage);
    if (code != 0)
        throw PortError(message, code);
    return result;
}

} // namespace

QStringList listPortNames() {
    const auto &library = SerialPortLibrary::instance().functions();
    sp_port **ports = nullptr;
    const sp_return result = library.listPorts(&ports);
    const auto freeList = qScopeGuard([&] {
        if (ports)
            library.freePortList(ports);
    });
    if (checkedResult(library, result) != 0 || !ports)
        return {};

    QStringList names;
    for (sp_port **port = ports; *port; ++port) {
        if (const char *name = library.getPortName(*port))
            names.append(decodeLibraryText(name));
    }
    return names;
}

void probePort(const QString &name) {
    const auto &library = SerialPortLibrary::instance().functions();
    const QByteArray encodedName = name.toUtf8();
    sp_port *port = nullptr;
    const sp_return result = library.getPortByName(encodedName.constData(), &port);
    const auto freePort = qScopeGuard([&] {
        if (port)
            library.freePort(port);
    });
    checkedResult(library, result);
}

} // namespace pemora
