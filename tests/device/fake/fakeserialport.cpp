// A stand-in for libserialport, loaded by the tests through LIBSERIALPORT_PATH. It simulates the
// ports of a machine and records what it hands out and gets back.
//
// FAKE_SERIALPORT_PORTS names a file that is read anew at every call, so a test can plug a device
// in between two calls. Each line is one port name as raw bytes, or one of these:
//   !noname                        a port for which sp_get_port_name gives no name
//   !list-error CODE MESSAGE       sp_list_ports fails with this error code and message
//   !probe-error NAME CODE MESSAGE sp_get_port_by_name fails for NAME
//   !no-message                    sp_last_error_message gives no message
//
// FAKE_SERIALPORT_USB names a file, read anew at every call, that makes ports USB ports. Each line
// is NAME, VID, PID (hexadecimal), MANUFACTURER, PRODUCT, SERIAL and DESCRIPTION, separated by
// tabs; an empty field is one the library does not know, and the NAME "*" stands for every port
// without a line of its own. Other ports are native ports without a description.
//
// FAKE_SERIALPORT_LOG names a file that receives one line per allocation and release:
//   list / free-list, probe NAME / free-port NAME, message / free-message.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <libserialport.h>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

struct sp_port {
    std::optional<std::string> name;
};

namespace {

struct Failure {
    int code = 0;
    std::string message;
};

int lastErrorCode = 0;
std::string lastErrorMessage;

std::vector<std::string> controlLines() {
    std::vector<std::string> lines;
    const char *path = std::getenv("FAKE_SERIALPORT_PORTS");
    if (!path)
        return lines;
    std::ifstream file(path, std::ios::binary);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

bool startsWith(const std::string &text, const std::string &start) {
    return text.compare(0, start.size(), start) == 0;
}

bool hasLine(const std::string &wanted) {
    for (const std::string &line : controlLines()) {
        if (line == wanted)
            return true;
    }
    return false;
}

// Reads "CODE MESSAGE" from the rest of a directive line whose start matches.
std::optional<Failure> failure(const std::string &directive) {
    for (const std::string &line : controlLines()) {
        if (!startsWith(line, directive))
            continue;
        const std::string rest = line.substr(directive.size());
        const std::size_t space = rest.find(' ');
        return Failure{std::atoi(rest.c_str()),
                       space == std::string::npos ? std::string() : rest.substr(space + 1)};
    }
    return std::nullopt;
}

sp_return fail(const Failure &failure) {
    lastErrorCode = failure.code;
    lastErrorMessage = failure.message;
    return SP_ERR_FAIL;
}

void log(const std::string &line) {
    if (const char *path = std::getenv("FAKE_SERIALPORT_LOG"))
        std::ofstream(path, std::ios::binary | std::ios::app) << line << '\n';
}

} // namespace

sp_return sp_list_ports(sp_port ***list_ptr) {
    *list_ptr = nullptr;
    if (const auto listFailure = failure("!list-error "))
        return fail(*listFailure);

    std::vector<sp_port *> ports;
    for (const std::string &line : controlLines()) {
        if (line == "!noname")
            ports.push_back(new sp_port{std::nullopt});
        else if (!startsWith(line, "!"))
            ports.push_back(new sp_port{line});
    }
    auto *list = new sp_port *[ports.size() + 1];
    std::copy(ports.begin(), ports.end(), list);
    list[ports.size()] = nullptr;
    *list_ptr = list;
    log("list");
    return SP_OK;
}

char *sp_get_port_name(const sp_port *port) {
    return port->name ? const_cast<char *>(port->name->c_str()) : nullptr;
}

void sp_free_port_list(sp_port **ports) {
    for (sp_port **port = ports; *port; ++port)
        delete *port;
    delete[] ports;
    log("free-list");
}

sp_return sp_get_port_by_name(const char *portname, sp_port **port_ptr) {
    *port_ptr = nullptr;
    const std::string name(portname);
    if (const auto probeFailure = failure("!probe-error " + name + " "))
        return fail(*probeFailure);
    *port_ptr = new sp_port{name};
    log("probe " + name);
    return SP_OK;
}

void sp_free_port(sp_port *port) {
    log("free-port " + port->name.value_or(std::string()));
    delete port;
}

int sp_last_error_code() {
    return lastErrorCode;
}

char *sp_last_error_message() {
    if (hasLine("!no-message"))
        return nullptr;
    log("message");
    return strdup(lastErrorMessage.c_str());
}

#ifndef FAKE_SERIALPORT_INCOMPLETE
void sp_free_error_message(char *message) {
    log("free-message");
    std::free(message);
}
#endif

namespace {

enum UsbField { VendorId = 1, ProductId, Manufacturer, Product, Serial, Description };

// The tab-separated fields of the USB line that describes port, or nothing for a native port.
std::optional<std::vector<std::string>> usbLine(const sp_port *port) {
    const char *path = std::getenv("FAKE_SERIALPORT_USB");
    if (!path || !port->name)
        return std::nullopt;
    std::optional<std::vector<std::string>> anyPort;
    std::ifstream file(path, std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        fields.resize(Description + 1);
        if (fields[0] == *port->name)
            return fields;
        if (fields[0] == "*")
            anyPort = fields;
    }
    return anyPort;
}

// The library hands out texts that live as long as the port; these live as long as the process.
char *keptText(const std::string &text) {
    static std::set<std::string> kept;
    return const_cast<char *>(kept.insert(text).first->c_str());
}

char *usbText(const sp_port *port, UsbField field) {
    const auto fields = usbLine(port);
    if (!fields || (*fields)[field].empty())
        return nullptr;
    return keptText((*fields)[field]);
}

} // namespace

sp_transport sp_get_port_transport(const sp_port *port) {
    return usbLine(port) ? SP_TRANSPORT_USB : SP_TRANSPORT_NATIVE;
}

sp_return sp_get_port_usb_vid_pid(const sp_port *port, int *usb_vid, int *usb_pid) {
    const auto fields = usbLine(port);
    if (!fields || (*fields)[VendorId].empty() || (*fields)[ProductId].empty())
        return SP_ERR_ARG;
    *usb_vid = int(std::stoul((*fields)[VendorId], nullptr, 16));
    *usb_pid = int(std::stoul((*fields)[ProductId], nullptr, 16));
    return SP_OK;
}

char *sp_get_port_usb_manufacturer(const sp_port *port) {
    return usbText(port, Manufacturer);
}

char *sp_get_port_usb_product(const sp_port *port) {
    return usbText(port, Product);
}

char *sp_get_port_usb_serial(const sp_port *port) {
    return usbText(port, Serial);
}

char *sp_get_port_description(const sp_port *port) {
    return usbText(port, Description);
}
