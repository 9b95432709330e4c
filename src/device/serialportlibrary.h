#pragma once

#include "common/error.h"

#include <QString>
#include <libserialport.h>

namespace pemora {

// libserialport could not be loaded, or what was loaded is not libserialport.
class LibraryLoadError : public Error {
public:
    enum class Reason {
        // No file of that name was found.
        NotFound,
        // A file was found, but the loader could not load it or it lacks a function.
        Unusable,
    };

    LibraryLoadError(const QString &message, Reason reason, const QString &loaderMessage)
        : Error(message), m_reason(reason), m_loaderMessage(loaderMessage) {}

    Reason reason() const { return m_reason; }
    // What the system's loader said, as it said it.
    QString loaderMessage() const { return m_loaderMessage; }

private:
    Reason m_reason;
    QString m_loaderMessage;
};

// libserialport, opened at run time rather than linked, so that LIBSERIALPORT_PATH can choose
// the copy and the program needs only the run-time package.
class SerialPortLibrary {
public:
    struct Functions {
        decltype(&sp_list_ports) listPorts = nullptr;
        decltype(&sp_get_port_name) getPortName = nullptr;
        decltype(&sp_free_port_list) freePortList = nullptr;
        decltype(&sp_get_port_by_name) getPortByName = nullptr;
        decltype(&sp_free_port) freePort = nullptr;
        decltype(&sp_last_error_code) lastErrorCode = nullptr;
        decltype(&sp_last_error_message) lastErrorMessage = nullptr;
        decltype(&sp_free_error_message) freeErrorMessage = nullptr;
        decltype(&sp_get_port_transport) getPortTransport = nullptr;
        decltype(&sp_get_port_usb_vid_pid) getPortUsbVidPid = nullptr;
        decltype(&sp_get_port_usb_manufacturer) getPortUsbManufacturer = nullptr;
        decltype(&sp_get_port_usb_product) getPortUsbProduct = nullptr;
        decltype(&sp_get_port_usb_serial) getPortUsbSerial = nullptr;
        decltype(&sp_get_port_description) getPortDescription = nullptr;
    };

    SerialPortLibrary() = default;
    ~SerialPortLibrary();
    SerialPortLibrary(const SerialPortLibrary &) = delete;
    SerialPortLibrary &operator=(const SerialPortLibrary &) = delete;

    // The copy that the program's port operations share; once loaded it stays until the
    // process ends.
    static SerialPortLibrary &instance();

    // What the loader opens for a value of LIBSERIALPORT_PATH: the path of an existing file, the
    // standard file inside an existing directory, otherwise a library name for the system's
    // search.
    static QString location(const QString &setting);

    // Loads the library named by LIBSERIALPORT_PATH at the first call and keeps it. A failed
    // load keeps nothing, so the next call tries again.
    const Functions &functions();

private:
    void load();

    void *m_handle = nullptr;
    Functions m_functions;
};

} // namespace pemora
