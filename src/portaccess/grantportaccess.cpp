#include "grantportaccess.h"

#include <acl/libacl.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <optional>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace pemora::portaccess {

namespace {

// Closes a descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Frees an ACL when it goes.
class AclHandle {
public:
    explicit AclHandle(acl_t acl) : m_acl(acl) {}
    ~AclHandle() {
        if (m_acl)
            acl_free(m_acl);
    }
    AclHandle(const AclHandle &) = delete;
    AclHandle &operator=(const AclHandle &) = delete;

    acl_t &get() { return m_acl; }

private:
    acl_t m_acl;
};

Result refuse(Verdict verdict, const std::string &reason) {
    return {verdict, reason};
}

// The path as it may appear in the one line on standard error: whatever the caller passed, with
// no control character that could start a line of its own.
std::string printable(const std::string &text) {
    std::string shown;
    for (const char c : text)
        shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return '"' + shown + '"';
}

// The part of path beneath root, when path is root, "/", and one or more plain names: no empty
// name, no "." and no "..", so that the path means exactly what it says.
std::optional<std::string> pathBeneath(const std::string &path, const std::string &root) {
    const std::string prefix = root + '/';
    if (path.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = rest.find('/', start);
        const std::string name = rest.substr(start, end - start);
        if (name.empty() || name == "." || name == "..")
            return std::nullopt;
        if (end == std::string::npos)
            return rest;
        start = end + 1;
    }
}

// Looks the node up beneath the directory without following a symbolic link on the way, the
// last name included, and without leaving the directory: a descriptor that only names the node
// (O_PATH), so that nothing is opened.
int lookUpBeneath(int directory, const std::string &relative) {
    open_how how{};
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, directory, relative.c_str(), &how, sizeof how));
}

std::optional<std::string> resolved(const std::string &path) {
    char *real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::nullopt;
    std::string result(real);
    std::free(real);
    return result;
}

bool isBeneath(const std::string &path, const std::string &directory) {
    return path.compare(0, directory.size() + 1, directory + '/') == 0;
}

std::string parentOf(const std::string &path) {
    return path.substr(0, path.rfind('/'));
}

// The kernel's class or bus that a device directory belongs to.
std::optional<std::string> subsystemOf(const std::string &deviceDirectory) {
    return resolved(deviceDirectory + "/subsystem");
}

// Whether the kernel's device tree shows the character device as a tty that sits on a USB device:
// its directory is in the tty class, and one of the directories above it is on the USB bus.
bool isUsbSerialPort(dev_t device, const std::string &sysfs) {
    const auto node = resolved(sysfs + "/dev/char/" + std::to_string(major(device)) + ':' +
                               std::to_string(minor(device)));
    const auto devices = resolved(sysfs + "/devices");
    const auto ttyClass = resolved(sysfs + "/class/tty");
    const auto usbBus = resolved(sysfs + "/bus/usb");
    if (!node || !devices || !ttyClass || !usbBus || !isBeneath(*node, *devices) ||
        subsystemOf(*node) != ttyClass)
        return false;
    for (std::string directory = parentOf(*node); isBeneath(directory, *devices);
         directory = parentOf(directory)) {
        if (subsystemOf(directory) == usbBus)
            return true;
    }
    return false;
}

// The named-user entry of user in acl, made when there is none.
bool userEntry(acl_t &acl, uid_t user, acl_entry_t &found) {
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &found) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag{};
        if (acl_get_tag_type(found, &tag) != 0)
            return false;
        if (tag != ACL_USER)
            continue;
        auto *qualifier = static_cast<uid_t *>(acl_get_qualifier(found));
        const bool same = qualifier && *qualifier == user;
        acl_free(qualifier);
        if (same)
            return true;
    }
    return acl_create_entry(&acl, &found) == 0 && acl_set_tag_type(found, ACL_USER) == 0 &&
           acl_set_qualifier(found, &user) == 0;
}

// Adds read and write for user to the node's access ACL, keeping every other entry. The node is
// reached through the descriptor's entry in /proc, which names exactly the node looked up.
bool addReadWrite(int node, uid_t user) {
    const std::string path = "/proc/self/fd/" + std::to_string(node);
    AclHandle acl(acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
    acl_entry_t entry{};
    acl_permset_t permissions{};
    return acl.get() && userEntry(acl.get(), user, entry) &&
           acl_get_permset(entry, &permissions) == 0 && acl_add_perm(permissions, ACL_READ) == 0 &&
           acl_add_perm(permissions, ACL_WRITE) == 0 && acl_set_permset(entry, permissions) == 0 &&
           acl_calc_mask(&acl.get()) == 0 &&
           acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl.get()) == 0;
}

} // namespace

Result parseCaller(const char *text, uid_t &user) {
    const Result refusal = refuse(
        Verdict::NoCaller, "PKEXEC_UID does not name the calling user; run me through pkexec");
    if (!text || !*text || std::strlen(text) > 10)
        return refusal;
    unsigned long long value = 0;
    for (const char *digit = text; *digit; ++digit) {
        if (*digit < '0' || *digit > '9')
            return refusal;
        value = value * 10 + static_cast<unsigned>(*digit - '0');
    }
    // (uid_t)-1 means "no user" to the system calls.
    if (value >= static_cast<uid_t>(-1))
        return refusal;
    user = static_cast<uid_t>(value);
    return {};
}

Result grantPortAccess(const std::string &path, uid_t user, const SystemRoots &roots) {
    const std::string shown = printable(path);
    if (path.empty() || path.front() != '/')
        return refuse(Verdict::RelativePath, shown + " is not an absolute path");
    const std::optional<std::string> relative = pathBeneath(path, roots.devices);
    if (!relative)
        return refuse(Verdict::OutsideDevices,
                      shown + " is not a plain path under " + roots.devices);

    const Descriptor devices(
        ::open(roots.devices.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!devices.valid())
        return refuse(Verdict::NotFound, roots.devices + ": " + std::strerror(errno));
    const Descriptor node(lookUpBeneath(devices.get(), *relative));
    if (!node.valid()) {
        const int error = errno;
        if (error == ELOOP)
            return refuse(Verdict::SymbolicLink, shown + " goes through a symbolic link");
        if (error == EXDEV)
            return refuse(Verdict::OutsideDevices, shown + " leads out of " + roots.devices);
        return refuse(Verdict::NotFound, shown + ": " + std::strerror(error));
    }

    struct stat status {};
    if (::fstat(node.get(), &status) != 0)
        return refuse(Verdict::NotFound, shown + ": " + std::strerror(errno));
    if (S_ISLNK(status.st_mode))
        return refuse(Verdict::SymbolicLink, shown + " is a symbolic link");
    if (!S_ISCHR(status.st_mode))
        return refuse(Verdict::NotCharacterDevice, shown + " is not a character device");
    if (!isUsbSerialPort(status.st_rdev, roots.sysfs))
        return refuse(Verdict::NotUsbSerialPort, shown + " is not a USB serial port");
    if (!addReadWrite(node.get(), user))
        return refuse(Verdict::AclNotChanged,
                      "the ACL of " + shown + " could not be changed: " + std::strerror(errno));
    return {};
}

} // namespace pemora::portaccess
