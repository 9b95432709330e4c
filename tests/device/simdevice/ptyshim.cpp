// Preloaded into avrdude by the tests (never into the product) so that a pseudo-terminal behaves
// like a USB serial port: modem-line requests succeed, and once the file named by
// PTYSHIM_UNPLUG_MARKER exists every read, write and ioctl on the port fails with EIO, which is
// what an unplugged USB serial device gives. When PTYSHIM_OPEN_ERROR names EACCES or EBUSY,
// opening the port fails with that error, as it does for a user outside the port's group or for
// a port another program holds. When PTYSHIM_PORT_NODE names a device node and
// PTYSHIM_PORT_TERMINAL a pseudo-terminal, opening the node opens the terminal once the node's own
// permissions allow it: a test's port can then carry an ACL, which the pseudo-terminal's devpts
// keeps none of, while avrdude talks to the simulated device (a pseudo-terminal opens through
// devpts alone).

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Linux numbers the /dev/pts slaves with these majors (UNIX98_PTY_SLAVE_MAJOR and the 7 after).
constexpr unsigned int firstPtySlaveMajor = 136;
constexpr unsigned int lastPtySlaveMajor = 143;

template <typename Function> Function *next(const char *name) {
    return reinterpret_cast<Function *>(dlsym(RTLD_NEXT, name));
}

bool isPtySlave(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    const unsigned int deviceMajor = major(status.st_rdev);
    return deviceMajor >= firstPtySlaveMajor && deviceMajor <= lastPtySlaveMajor;
}

// The settings, read once while the library loads, before the host runs any thread of its own:
// getenv on every call would race a multi-threaded host that changes its environment (a test
// program exporting settings for the avrdude it starts next), and a host that changes them later
// means them for its children, not for itself.
// The marker's path is copied, as the host may replace the variable's text.
char unplugMarker[PATH_MAX] = {};
int wantedOpenError = 0;

__attribute__((constructor)) void readSettings() {
    if (const char *marker = std::getenv("PTYSHIM_UNPLUG_MARKER"))
        std::strncpy(unplugMarker, marker, sizeof unplugMarker - 1);
    const char *wanted = std::getenv("PTYSHIM_OPEN_ERROR");
    if (wanted && std::strcmp(wanted, "EACCES") == 0)
        wantedOpenError = EACCES;
    else if (wanted && std::strcmp(wanted, "EBUSY") == 0)
        wantedOpenError = EBUSY;
}

bool isUnplugged(int fd) {
    return unplugMarker[0] && access(unplugMarker, F_OK) == 0 && isPtySlave(fd);
}

// The error opening the port is to fail with; 0 to open it.
int openError(const char *path) {
    return std::strncmp(path, "/dev/pts/", 9) == 0 ? wantedOpenError : 0;
}

// Whether open() was given a mode, as glibc decides it: O_TMPFILE includes O_DIRECTORY, so a
// plain directory open passes none.
bool passesMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// The pseudo-terminal that stands behind the port node at path; none for any other path.
const char *terminalBehind(const char *path) {
    const char *node = std::getenv("PTYSHIM_PORT_NODE");
    const char *terminal = std::getenv("PTYSHIM_PORT_TERMINAL");
    return node && terminal && std::strcmp(path, node) == 0 ? terminal : nullptr;
}

template <typename Open>
int openPort(Open realOpen, const char *path, int flags, va_list arguments) {
    const mode_t mode = passesMode(flags) ? va_arg(arguments, mode_t) : 0;
    if (const int error = openError(path)) {
        errno = error;
        return -1;
    }
    if (const char *terminal = terminalBehind(path)) {
        if (access(path, R_OK | W_OK) != 0)
            return -1;
        return realOpen(terminal, flags, mode);
    }
    return realOpen(path, flags, mode);
}

bool isModemLineRequest(unsigned long request) {
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

} // namespace

extern "C" {

int open(const char *path, int flags, ...) {
    static const auto realOpen = next<int(const char *, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const int result = openPort(realOpen, path, flags, arguments);
    va_end(arguments);
    return result;
}

int open64(const char *path, int flags, ...) {
    static const auto realOpen = next<int(const char *, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const int result = openPort(realOpen, path, flags, arguments);
    va_end(arguments);
    return result;
}

ssize_t read(int fd, void *buffer, size_t count) {
    static const auto realRead = next<ssize_t(int, void *, size_t)>("read");
    if (isUnplugged(fd)) {
        errno = EIO;
        return -1;
    }
    return realRead(fd, buffer, count);
}

ssize_t write(int fd, const void *buffer, size_t count) {
    static const auto realWrite = next<ssize_t(int, const void *, size_t)>("write");
    if (isUnplugged(fd)) {
        errno = EIO;
        return -1;
    }
    return realWrite(fd, buffer, count);
}

int ioctl(int fd, unsigned long request, ...) {
    static const auto realIoctl = next<int(int, unsigned long, void *)>("ioctl");
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    if (isUnplugged(fd)) {
        errno = EIO;
        return -1;
    }
    const int result = realIoctl(fd, request, argument);
    if (result == 0 || !isModemLineRequest(request) || !isPtySlave(fd))
        return result;
    // A pty has no modem lines; report DTR and RTS as raised, the state avrdude asks for last.
    if (request == TIOCMGET)
        *static_cast<int *>(argument) = TIOCM_DTR | TIOCM_RTS;
    return 0;
}

} // extern "C"
