#include "grantportaccess.h"

#include <acl/libacl.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <optional>
#include <poll.h>
#include <sys/acl.h>
#include <sys/signalfd.h>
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
    int release() { return std::exchange(m_fd, -1); }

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

const std::string closedByAdministrator =
    " does not let its group read and write: closed by an administrator";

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
// last name included, without leaving the directory and without crossing into a file system
// mounted beneath it: a descriptor that only names the node (O_PATH), so that nothing is opened.
int lookUpBeneath(int directory, const std::string &relative) {
    open_how how{};
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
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

// The entry of tag (and, for ACL_USER, of user) in acl; none when there is none.
std::optional<acl_entry_t> entryOf(acl_t acl, acl_tag_t wanted, uid_t user = 0) {
    acl_entry_t entry{};
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag{};
        if (acl_get_tag_type(entry, &tag) != 0 || tag != wanted)
            continue;
        if (tag != ACL_USER)
            return entry;
        auto *qualifier = static_cast<uid_t *>(acl_get_qualifier(entry));
        const bool same = qualifier && *qualifier == user;
        acl_free(qualifier);
        if (same)
            return entry;
    }
    return std::nullopt;
}

bool hasNamedEntries(acl_t acl) {
    acl_entry_t entry{};
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag{};
        if (acl_get_tag_type(entry, &tag) == 0 && (tag == ACL_USER || tag == ACL_GROUP))
            return true;
    }
    return false;
}

// ACL_READ, ACL_WRITE and ACL_EXECUTE as one value; -1 when they cannot be read.
int permissionsOf(acl_entry_t entry) {
    acl_permset_t set{};
    if (acl_get_permset(entry, &set) != 0)
        return -1;
    int permissions = 0;
    for (const acl_perm_t permission : {ACL_READ, ACL_WRITE, ACL_EXECUTE})
        if (acl_get_perm(set, permission) == 1)
            permissions |= int(permission);
    return permissions;
}

bool setPermissions(acl_entry_t entry, int permissions) {
    acl_permset_t set{};
    if (permissions < 0 || acl_get_permset(entry, &set) != 0 || acl_clear_perms(set) != 0)
        return false;
    for (const acl_perm_t permission : {ACL_READ, ACL_WRITE, ACL_EXECUTE})
        if ((permissions & int(permission)) && acl_add_perm(set, permission) != 0)
            return false;
    return acl_set_permset(entry, set) == 0;
}

constexpr int readWrite = ACL_READ | ACL_WRITE;

// The node's access ACL, reached through the descriptor's entry in /proc, which names exactly the
// node looked up, whatever has become of its name since.
std::string procPath(int node) {
    return "/proc/self/fd/" + std::to_string(node);
}

// Gives user read and write in acl, noting in previous what the user's own entry held before;
// false when it cannot. The mask stays what it is; where the ACL had none, the new one is the
// group's own permissions, which the node's mode showed already: the group class gets nothing it
// did not have.
bool addReadWrite(acl_t &acl, uid_t user, std::optional<int> &previous) {
    std::optional<acl_entry_t> entry = entryOf(acl, ACL_USER, user);
    if (entry) {
        previous = permissionsOf(*entry);
    } else {
        acl_entry_t created{};
        if (acl_create_entry(&acl, &created) != 0 || acl_set_tag_type(created, ACL_USER) != 0 ||
            acl_set_qualifier(created, &user) != 0)
            return false;
        entry = created;
    }
    if (previous && *previous < 0)
        return false;
    if (!setPermissions(*entry, previous.value_or(0) | readWrite))
        return false;
    if (entryOf(acl, ACL_MASK))
        return true;
    const std::optional<acl_entry_t> group = entryOf(acl, ACL_GROUP_OBJ);
    acl_entry_t mask{};
    return group && acl_create_entry(&acl, &mask) == 0 && acl_set_tag_type(mask, ACL_MASK) == 0 &&
           setPermissions(mask, permissionsOf(*group));
}

// Whether the ACL's group class (its mask, or the group's entry when it has none) reads and
// writes: an ACL read afresh may say otherwise than the mode read a moment before.
bool groupClassReadsAndWrites(acl_t acl) {
    std::optional<acl_entry_t> groupClass = entryOf(acl, ACL_MASK);
    if (!groupClass)
        groupClass = entryOf(acl, ACL_GROUP_OBJ);
    return groupClass && (permissionsOf(*groupClass) & readWrite) == readWrite;
}

// Drops the mask of an ACL with no named entry left, so that it is minimal again. The group's
// entry keeps no more than the mask allowed: an administrator who narrowed the mode during the
// grant narrowed the mask, and that stays.
bool makeMinimal(acl_t &acl) {
    const std::optional<acl_entry_t> mask = entryOf(acl, ACL_MASK);
    const std::optional<acl_entry_t> group = entryOf(acl, ACL_GROUP_OBJ);
    if (!mask)
        return true;
    if (!group)
        return false;
    const int maskAllows = permissionsOf(*mask);
    const int groupHas = permissionsOf(*group);
    return maskAllows >= 0 && groupHas >= 0 && setPermissions(*group, maskAllows & groupHas) &&
           acl_delete_entry(acl, *mask) == 0;
}

std::string errorText() {
    return std::strerror(errno);
}

// The signals that end a grant: an administrator's or the system's request to stop (SIGTERM), a
// closed terminal (SIGHUP).
sigset_t endingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

bool announce() {
    const std::string line = std::string(grantedLine) + '\n';
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(STDOUT_FILENO, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += std::size_t(count);
    }
    return true;
}

// Returns once input has ended (end of file, or a pipe whose writers are all gone, the program's
// end however it came) or one of the ending signals has come. What arrives on input is read and
// ignored.
void waitForTheEnd(int input, int signals) {
    pollfd watched[] = {{input, POLLIN, 0}, {signals, POLLIN, 0}};
    char ignored[256];
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents != 0 || (watched[0].revents & POLLNVAL) != 0)
            return;
        if (watched[0].revents == 0)
            continue;
        const ssize_t count = ::read(input, ignored, sizeof ignored);
        if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN))
            return;
    }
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

namespace {

// Opens the node the path names with one lookup beneath the devices folder, refusing a path
// outside it, links and other file systems mounted on the way; nodeFd gets the node.
Result lookUpPort(const std::string &path, const std::string &shown, const SystemRoots &roots,
                  int &nodeFd) {
    const std::optional<std::string> relative = pathBeneath(path, roots.devices);
    if (!relative)
        return refuse(Verdict::OutsideDevices,
                      shown + " is not a plain path under " + roots.devices);
    const Descriptor devices(
        ::open(roots.devices.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!devices.valid())
        return refuse(Verdict::NotFound, roots.devices + ": " + errorText());
    nodeFd = lookUpBeneath(devices.get(), *relative);
    if (nodeFd >= 0)
        return {};
    const int error = errno;
    if (error == ELOOP)
        return refuse(Verdict::SymbolicLink, shown + " goes through a symbolic link");
    // ".." and links were refused before: what is left is a mount point on the way.
    if (error == EXDEV)
        return refuse(Verdict::OtherMount, shown + " lies on a file system mounted beneath " +
                                               roots.devices + ", not on its own");
    return refuse(Verdict::NotFound, shown + ": " + std::strerror(error));
}

// Refuses a node that is not an ordinary USB serial port: anything but a character device of a
// USB serial adapter, a login terminal, a port kept for root or one an administrator closed.
Result refuseUnlessOrdinaryPort(int node, const std::string &shown, const SystemRoots &roots) {
    struct stat status {};
    if (::fstat(node, &status) != 0)
        return refuse(Verdict::NotFound, shown + ": " + errorText());
    if (S_ISLNK(status.st_mode))
        return refuse(Verdict::SymbolicLink, shown + " is a symbolic link");
    if (!S_ISCHR(status.st_mode))
        return refuse(Verdict::NotCharacterDevice, shown + " is not a character device");
    if (!isUsbSerialPort(status.st_rdev, roots.sysfs))
        return refuse(Verdict::NotUsbSerialPort, shown + " is not a USB serial port");
    switch (judgeOwnership(status, terminalGroup())) {
    case Verdict::LoginTerminal:
        return refuse(Verdict::LoginTerminal,
                      shown + " belongs to a user or to group tty: a login terminal, not a port "
                              "to give away");
    case Verdict::KeptForRoot:
        return refuse(Verdict::KeptForRoot, shown + " belongs to group root: kept for root");
    case Verdict::ClosedByAdministrator:
        return refuse(Verdict::ClosedByAdministrator, shown + closedByAdministrator);
    default:
        return {};
    }
}

// Adds read and write for the user to the node's ACL without recomputing its mask, and keeps in
// the grant what giving it back needs.
Result addReadWriteToAcl(int node, const std::string &shown, uid_t user, Grant::Kept &kept) {
    const std::string procNode = procPath(node);
    AclHandle acl(acl_get_file(procNode.c_str(), ACL_TYPE_ACCESS));
    if (!acl.get())
        return refuse(Verdict::AclNotChanged,
                      "the ACL of " + shown + " could not be read: " + errorText());
    if (!groupClassReadsAndWrites(acl.get()))
        return refuse(Verdict::ClosedByAdministrator, shown + closedByAdministrator);
    kept.hadExtendedAcl = acl_equiv_mode(acl.get(), nullptr) != 0;
    if (!addReadWrite(acl.get(), user, kept.previousPermissions) ||
        acl_set_file(procNode.c_str(), ACL_TYPE_ACCESS, acl.get()) != 0)
        return refuse(Verdict::AclNotChanged,
                      "the ACL of " + shown + " could not be changed: " + errorText());
    return {};
}

} // namespace

Result grantPortAccess(const std::string &path, uid_t user, const SystemRoots &roots,
                       Grant &grant) {
    const std::string shown = printable(path);
    if (grant.held())
        return refuse(Verdict::AclNotChanged, "a grant is held already");
    if (path.empty() || path.front() != '/')
        return refuse(Verdict::RelativePath, shown + " is not an absolute path");
    int nodeFd = -1;
    if (Result looked = lookUpPort(path, shown, roots, nodeFd); looked.verdict != Verdict::Granted)
        return looked;
    Descriptor node(nodeFd);
    if (Result judged = refuseUnlessOrdinaryPort(node.get(), shown, roots);
        judged.verdict != Verdict::Granted)
        return judged;
    Grant::Kept kept;
    if (Result added = addReadWriteToAcl(node.get(), shown, user, kept);
        added.verdict != Verdict::Granted)
        return added;
    grant.m_node = node.release();
    grant.m_user = user;
    grant.m_kept = kept;
    return {};
}

Grant::~Grant() {
    giveBack();
}

Result Grant::giveBack() {
    if (!held())
        return {};
    const Descriptor node(std::exchange(m_node, -1));
    const std::string procNode = procPath(node.get());
    AclHandle acl(acl_get_file(procNode.c_str(), ACL_TYPE_ACCESS));
    if (!acl.get())
        return refuse(Verdict::NotGivenBack,
                      "the ACL could not be read to give the port back: " + errorText());
    // An entry someone removed meanwhile stays removed.
    if (const std::optional<acl_entry_t> entry = entryOf(acl.get(), ACL_USER, m_user)) {
        const bool restored = m_kept.previousPermissions
                                  ? setPermissions(*entry, *m_kept.previousPermissions)
                                  : acl_delete_entry(acl.get(), *entry) == 0;
        if (!restored)
            return refuse(Verdict::NotGivenBack,
                          "the user's entry could not be taken out of the ACL: " + errorText());
    }
    if (!m_kept.hadExtendedAcl && !hasNamedEntries(acl.get()) && !makeMinimal(acl.get()))
        return refuse(Verdict::NotGivenBack, "the ACL could not be made minimal again");
    if (acl_set_file(procNode.c_str(), ACL_TYPE_ACCESS, acl.get()) != 0)
        return refuse(Verdict::NotGivenBack, "the port could not be given back: " + errorText());
    return {};
}

void prepareSignals() {
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    // Announcing the grant to a program that is gone must fail as a write, not end the helper
    // with the grant still in place.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t ends = endingSignals();
    ::sigprocmask(SIG_BLOCK, &ends, nullptr);
}

int holdPortAccess(const char *name, const std::string &path, uid_t user,
                   const SystemRoots &roots) {
    const auto report = [name](const Result &result) {
        if (result.verdict != Verdict::Granted)
            std::fprintf(stderr, "%s: %s\n", name, result.reason.c_str());
        return static_cast<int>(result.verdict);
    };
    const sigset_t ends = endingSignals();
    const Descriptor signals(::signalfd(-1, &ends, SFD_CLOEXEC));
    if (!signals.valid())
        return report({Verdict::AclNotChanged, "cannot wait for signals: " + errorText()});
    Grant grant;
    if (const Result granted = grantPortAccess(path, user, roots, grant);
        granted.verdict != Verdict::Granted)
        return report(granted);
    if (!announce()) {
        const Result givenBack = grant.giveBack();
        return report(givenBack.verdict != Verdict::Granted
                          ? givenBack
                          : Result{Verdict::NotAnnounced, "the grant could not be announced on "
                                                          "standard output and was taken back"});
    }
    waitForTheEnd(STDIN_FILENO, signals.get());
    return report(grant.giveBack());
}

} // namespace pemora::portaccess
