#include "serialportlibrary.h"

#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <dlfcn.h>

namespace pemora {

namespace {

#ifdef Q_OS_MACOS
constexpr QStringView libraryPrefix = u"lib";
constexpr QStringView librarySuffix = u".dylib";
constexpr QStringView standardFileName = u"libserialport.dylib";
#else
constexpr QStringView libraryPrefix = u"lib";
constexpr QStringView librarySuffix = u".so";
// The versioned name, which the run-time package provides without the development package.
constexpr QStringView standardFileName = u"libserialport.so.0";
#endif

QString loaderError() {
    const char *message = dlerror();
    return message ? QString::fromLocal8Bit(message) : QString();
}

// Whether a failed dlopen of location found no file at all, rather than one it could not load. A
// path is looked at directly. For a name that the loader searches for, the loader names the file
// it failed on: the name as given when it found none, the path of the file it found otherwise
// (or the name of a missing dependency).
bool nothingFound(const QString &location, const QString &loaderMessage) {
    if (location.contains(u'/'))
        return !QFileInfo::exists(location);
    return loaderMessage.startsWith(location + u':');
}

template <typename Function>
void resolve(void *handle, const QString &location, const char *name, Function &function) {
    dlerror();
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function)
        throw LibraryLoadError(QStringLiteral("The library %1 has no function %2")
                                   .arg(location, QString::fromLatin1(name)),
                               LibraryLoadError::Reason::Unusable, loaderError());
}

} // namespace

SerialPortLibrary::~SerialPortLibrary() {
    if (m_handle)
        dlclose(m_handle);
}

SerialPortLibrary &SerialPortLibrary::instance() {
    static SerialPortLibrary library;
    return library;
}

QString SerialPortLibrary::location(const QString &setting) {
    if (setting.isEmpty())
        return standardFileName.toString();
    const QFileInfo info(setting);
    if (info.isDir())
        return QDir(info.absoluteFilePath()).filePath(standardFileName.toString());
    // dlopen searches for a name without a slash instead of opening it, so an existing file is
    // handed over as an absolute path.
    if (info.exists())
        return info.absoluteFilePath();

    const qsizetype nameStart = setting.lastIndexOf(u'/') + 1;
    QString name = setting.mid(nameStart);
    if (!name.startsWith(libraryPrefix))
        name.prepend(libraryPrefix);
    if (!name.contains(u'.'))
        name.append(librarySuffix);
    return setting.left(nameStart) + name;
}

const SerialPortLibrary::Functions &SerialPortLibrary::functions() {
    if (!m_handle)
        load();
    return m_functions;
}

void SerialPortLibrary::load() {
    const QString location =
        SerialPortLibrary::location(qEnvironmentVariable("LIBSERIALPORT_PATH"));
    void *handle = dlopen(QFile::encodeName(location).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const QString loaderMessage = loaderError();
        throw LibraryLoadError(
            QStringLiteral("Cannot load libserialport from %1: %2").arg(location, loaderMessage),
            nothingFound(location, loaderMessage) ? LibraryLoadError::Reason::NotFound
                                                  : LibraryLoadError::Reason::Unusable,
            loaderMessage);
    }
    auto unload = qScopeGuard([handle] { dlclose(handle); });

    Functions functions;
    resolve(handle, location, "sp_list_ports", functions.listPorts);
    resolve(handle, location, "sp_get_port_name", functions.getPortName);
    resolve(handle, location, "sp_free_port_list", functions.freePortList);
    resolve(handle, location, "sp_get_port_by_name", functions.getPortByName);
    resolve(handle, location, "sp_free_port", functions.freePort);
    resolve(handle, location, "sp_last_error_code", functions.lastErrorCode);
    resolve(handle, location, "sp_last_error_message", functions.lastErrorMessage);
    resolve(handle, location, "sp_free_error_message", functions.freeErrorMessage);
    resolve(handle, location, "sp_get_port_transport", functions.getPortTransport);
    resolve(handle, location, "sp_get_port_usb_vid_pid", functions.getPortUsbVidPid);
    resolve(handle, location, "sp_get_port_usb_manufacturer", functions.getPortUsbManufacturer);
    resolve(handle, location, "sp_get_port_usb_product", functions.getPortUsbProduct);
    resolve(handle, location, "sp_get_port_usb_serial", functions.getPortUsbSerial);
    resolve(handle, location, "sp_get_port_description", functions.getPortDescription);

    unload.dismiss();
    m_handle = handle;
    m_functions = functions;
}

} // namespace pemora
