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
// FAKE_SERIALPORT_LOG names a file that receives one line per allocation and release:
//   list / free-list, probe NAME / free-port NAME, message / free-message.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <libserialport.h>
#include <optional>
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
