#include "grantportaccess.h"

#include <acl/libacl.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <linux/openat2.h>
#include <optional>
#include <poll.h>
#include <sys/acl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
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
        if (tag != ACL_USER || rule::namesUser(entry, user))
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

bool setPermissions(acl_entry_t entry, int permissions) {
    acl_permset_t set{};
    if (acl_get_permset(entry, &set) != 0 || acl_clear_perms(set) != 0)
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

acl_t aclOf(int node) {
    return acl_get_file(procPath(node).c_str(), ACL_TYPE_ACCESS);
}

// Gives user, who has no entry of its own, read and write in acl; false when it cannot. The mask
// stays what it is; where the ACL had none, the new one is the group's own permissions, which the
// node's mode showed already: the group class gets nothing it did not have.
bool addReadWrite(acl_t &acl, uid_t user) {
    acl_entry_t created{};
    if (acl_create_entry(&acl, &created) != 0 || acl_set_tag_type(created, ACL_USER) != 0 ||
        acl_set_qualifier(created, &user) != 0 || !setPermissions(created, readWrite))
        return false;
    if (entryOf(acl, ACL_MASK))
        return true;
    const std::optional<acl_entry_t> group = entryOf(acl, ACL_GROUP_OBJ);
    const std::optional<int> groupHas = group ? rule::permissionsOf(*group) : std::nullopt;
    acl_entry_t mask{};
    return groupHas && acl_create_entry(&acl, &mask) == 0 &&
           acl_set_tag_type(mask, ACL_MASK) == 0 && setPermissions(mask, *groupHas);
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
    const std::optional<int> maskAllows = rule::permissionsOf(*mask);
    const std::optional<int> groupHas = rule::permissionsOf(*group);
    return maskAllows && groupHas && setPermissions(*group, *maskAllows & *groupHas) &&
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

// Writes one line without waiting: false when it could not be written whole now.
bool writeLine(int descriptor, const std::string &text) {
    const std::string line = text + '\n';
    ssize_t count = -1;
    do
        count = ::write(descriptor, line.data(), line.size());
    while (count < 0 && errno == EINTR);
    return count == ssize_t(line.size());
}

// Signals whose default would end or stop the helper and that its caller can bring about without
// any permission: from a terminal (Ctrl-C, Ctrl-\, Ctrl-Z, a background job's terminal use), from
// a resource limit, from an interval timer set before pkexec, from a reader gone.
constexpr int ignoredSignals[] = {SIGINT,  SIGQUIT, SIGTSTP, SIGTTIN,   SIGTTOU, SIGXFSZ,
                                  SIGXCPU, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF};

// What the helper needs of each limit its caller could have lowered before pkexec, which passes
// them on: time and file size without end (a limit's signal is ignored, but its hard limit would
// kill), memory for libacl's copies of the ACL, and a few descriptors.
struct NeededLimit {
    int resource;
    rlim_t atLeast;
};
constexpr NeededLimit neededLimits[] = {
    {RLIMIT_CPU, RLIM_INFINITY},  {RLIMIT_FSIZE, RLIM_INFINITY},  {RLIMIT_AS, RLIM_INFINITY},
    {RLIMIT_DATA, RLIM_INFINITY}, {RLIMIT_RTTIME, RLIM_INFINITY}, {RLIMIT_STACK, 8 << 20},
    {RLIMIT_NOFILE, 64},
};

bool raiseLimits() {
    for (const NeededLimit &needed : neededLimits) {
        rlimit limit{};
        if (::getrlimit(needed.resource, &limit) != 0)
            return false;
        limit.rlim_cur = std::max(limit.rlim_cur, needed.atLeast);
        limit.rlim_max = std::max(limit.rlim_max, needed.atLeast);
        if (::setrlimit(needed.resource, &limit) != 0)
            return false;
    }
    return true;
}

bool zeroIntervalTimers() {
    const itimerval zero{};
    for (const int timer : {ITIMER_REAL, ITIMER_VIRTUAL, ITIMER_PROF})
        if (::setitimer(timer, &zero, nullptr) != 0)
            return false;
    return true;
}

// Standard input, output and error open, on /dev/null where the caller closed one, so that no
// descriptor the helper opens later is taken for one of them.
bool openStandardDescriptors() {
    for (int standard = STDIN_FILENO; standard <= STDERR_FILENO; ++standard) {
        if (::fcntl(standard, F_GETFD) >= 0)
            continue;
        if (::open("/dev/null", O_RDWR) != standard)
            return false;
    }
    return true;
}

bool makeNonBlocking(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0;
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

// Refuses a node that is not a USB serial port's character device; status gets its status.
Result refuseUnlessUsbSerialPort(int node, const std::string &shown, const SystemRoots &roots,
                                 struct stat &status) {
    if (::fstat(node, &status) != 0)
        return refuse(Verdict::NotFound, shown + ": " + errorText());
    if (S_ISLNK(status.st_mode))
        return refuse(Verdict::SymbolicLink, shown + " is a symbolic link");
    if (!S_ISCHR(status.st_mode))
        return refuse(Verdict::NotCharacterDevice, shown + " is not a character device");
    if (!isUsbSerialPort(status.st_rdev, roots.sysfs))
        return refuse(Verdict::NotUsbSerialPort, shown + " is not a USB serial port");
    return {};
}

// Why the rule refused a port, in one line.
Result refusalOf(Verdict verdict, const std::string &shown) {
    switch (verdict) {
    case Verdict::NoTerminalGroup:
        return refuse(verdict, "the group tty cannot be looked up, so no port can be told from a "
                               "login terminal");
    case Verdict::LoginTerminal:
        return refuse(verdict, shown + " belongs to a user or to group tty: a login terminal, not "
                                       "a port to give away");
    case Verdict::KeptForRoot:
        return refuse(verdict, shown + " belongs to group root: kept for root");
    case Verdict::ClosedByAdministrator:
        return refuse(verdict, shown + " does not let its group read and write (its group's "
                                       "entry or the ACL's mask): closed by an administrator");
    case Verdict::OwnEntry:
        return refuse(verdict, shown + " has an ACL entry for the caller already, which an "
                                       "administrator wrote and which stays as it is");
    default:
        return {};
    }
}

// Whether the node still has the status and the ACL that were judged.
bool unchangedSince(int node, const struct stat &judged, acl_t judgedAcl) {
    struct stat now {};
    AclHandle aclNow(aclOf(node));
    return ::fstat(node, &now) == 0 && aclNow.get() && now.st_uid == judged.st_uid &&
           now.st_gid == judged.st_gid && now.st_mode == judged.st_mode &&
           now.st_nlink == judged.st_nlink && acl_cmp(aclNow.get(), judgedAcl) == 0;
}

// Judges the node's owner, group and ACL by the rule, and adds read and write for the user to its
// ACL without recomputing its mask, unless any of them changed since they were judged.
Result addReadWriteToAcl(int node, const std::string &shown, const struct stat &status, uid_t user,
                         bool &hadExtendedAcl) {
    AclHandle judged(aclOf(node));
    const std::optional<NodeAccess> access =
        judged.get() ? nodeAccess(status, judged.get(), user) : std::nullopt;
    if (!access)
        return refuse(Verdict::AclNotChanged,
                      "the ACL of " + shown + " could not be read: " + errorText());
    if (const Verdict verdict = judgePort(*access, terminalGroup()); verdict != Verdict::Granted)
        return refusalOf(verdict, shown);
    hadExtendedAcl = acl_equiv_mode(judged.get(), nullptr) != 0;
    AclHandle wanted(acl_dup(judged.get()));
    if (!wanted.get() || !addReadWrite(wanted.get(), user))
        return refuse(Verdict::AclNotChanged,
                      "the ACL of " + shown + " could not be changed: " + errorText());
    if (!unchangedSince(node, status, judged.get()))
        return refuse(Verdict::ChangedMeanwhile,
                      shown + " changed its owner, group, mode or ACL while it was judged");
    if (acl_set_file(procPath(node).c_str(), ACL_TYPE_ACCESS, wanted.get()) != 0)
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
    struct stat status {};
    if (Result judged = refuseUnlessUsbSerialPort(node.get(), shown, roots, status);
        judged.verdict != Verdict::Granted)
        return judged;
    bool hadExtendedAcl = false;
    if (Result added = addReadWriteToAcl(node.get(), shown, status, user, hadExtendedAcl);
        added.verdict != Verdict::Granted)
        return added;
    grant.m_node = node.release();
    grant.m_user = user;
    grant.m_hadExtendedAcl = hadExtendedAcl;
    // Setting the ACL leaves the mode as it was: the mask, where one was added, is the group's.
    grant.m_owner = status.st_uid;
    grant.m_group = status.st_gid;
    grant.m_mode = status.st_mode;
    return {};
}

Grant::~Grant() {
    giveBack();
}

std::string Grant::node() const {
    return procPath(m_node);
}

bool Grant::nodeUnchanged() const {
    struct stat now {};
    return ::fstat(m_node, &now) == 0 && now.st_nlink > 0 && now.st_uid == m_owner &&
           now.st_gid == m_group && now.st_mode == m_mode;
}

Result Grant::giveBack() {
    if (!held())
        return {};
    const Descriptor node(std::exchange(m_node, -1));
    AclHandle acl(aclOf(node.get()));
    if (!acl.get())
        return refuse(Verdict::NotGivenBack,
                      "the ACL could not be read to give the port back: " + errorText());
    // An entry someone removed meanwhile stays removed.
    if (const std::optional<acl_entry_t> entry = entryOf(acl.get(), ACL_USER, m_user);
        entry && acl_delete_entry(acl.get(), *entry) != 0)
        return refuse(Verdict::NotGivenBack,
                      "the user's entry could not be taken out of the ACL: " + errorText());
    if (!m_hadExtendedAcl && !hasNamedEntries(acl.get()) && !makeMinimal(acl.get()))
        return refuse(Verdict::NotGivenBack, "the ACL could not be made minimal again");
    if (acl_set_file(procPath(node.get()).c_str(), ACL_TYPE_ACCESS, acl.get()) != 0)
        return refuse(Verdict::NotGivenBack, "the port could not be given back: " + errorText());
    return {};
}

Result guardAgainstTheCaller() {
    const auto notGuarded = [](const char *what) {
        return refuse(Verdict::NotGuarded, std::string("cannot ") + what + ": " + errorText());
    };
    if (::close_range(STDERR_FILENO + 1, ~0U, 0) != 0)
        return notGuarded("close the descriptors it was given");
    if (!openStandardDescriptors())
        return notGuarded("open /dev/null for a closed standard descriptor");
    // Fails only for the leader of a process group, which pkexec is when a shell started it as a
    // job: the helper then stays in the terminal's session, where every job-control signal is
    // ignored below and a hang-up ends the grant.
    ::setsid();
    for (const int signal : ignoredSignals)
        if (std::signal(signal, SIG_IGN) == SIG_ERR)
            return notGuarded("ignore a signal");
    const sigset_t ends = endingSignals();
    if (::sigprocmask(SIG_BLOCK, &ends, nullptr) != 0)
        return notGuarded("block SIGTERM and SIGHUP");
    if (!zeroIntervalTimers())
        return notGuarded("stop the interval timers");
    if (!raiseLimits())
        return notGuarded("raise a resource limit");
    if (!makeNonBlocking(STDOUT_FILENO) || !makeNonBlocking(STDERR_FILENO))
        return notGuarded("make standard output and error non-blocking");
    return {};
}

namespace {

// How a held grant came to its end.
enum class Ending {
    // Input ended or brought something, poll failed or SIGTERM or SIGHUP came: the ordinary ends.
    Asked,
    NodeChanged,
    BoundReached,
};

// Whether the node is still the one granted, once the watch has seen its attributes change.
bool nodeStillGranted(int watch, const Grant &grant) {
    alignas(inotify_event) char events[4096];
    while (::read(watch, events, sizeof events) > 0) {
    }
    return grant.nodeUnchanged();
}

// Returns at the first of the endings. Nothing is read from input: a byte ends the grant as its
// end would, so that flooding it costs the helper nothing.
Ending waitForTheEnd(int input, int signals, int watch, const Grant &grant,
                     std::chrono::seconds bound) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + bound;
    pollfd watched[] = {{input, POLLIN, 0}, {signals, POLLIN, 0}, {watch, POLLIN, 0}};
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Ending::BoundReached;
        const int ready =
            ::poll(watched, std::size(watched), int(std::min<std::int64_t>(left.count(), INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || watched[0].revents != 0 || watched[1].revents != 0)
            return Ending::Asked;
        if (watched[2].revents != 0 && !nodeStillGranted(watch, grant))
            return Ending::NodeChanged;
    }
}

// Watches the granted node for a change of its attributes, link count included; the grant's own
// ACL change is behind it. False when the node cannot be watched or has changed already.
bool watchNode(int watch, const Grant &grant) {
    return ::inotify_add_watch(watch, grant.node().c_str(), IN_ATTRIB) >= 0 &&
           grant.nodeUnchanged();
}

} // namespace

int holdPortAccess(const char *name, const std::string &path, uid_t user, const SystemRoots &roots,
                   std::chrono::seconds bound) {
    const auto report = [name](const Result &result) {
        if (result.verdict != Verdict::Granted)
            writeLine(STDERR_FILENO, std::string(name) + ": " + result.reason);
        return static_cast<int>(result.verdict);
    };
    const auto giveBackFor = [&report](Grant &grant, const Result &why) {
        const Result givenBack = grant.giveBack();
        return report(givenBack.verdict != Verdict::Granted ? givenBack : why);
    };
    // Opened before the grant, so that nothing the give-back needs can be missing after it.
    const sigset_t ends = endingSignals();
    const Descriptor signals(::signalfd(-1, &ends, SFD_CLOEXEC | SFD_NONBLOCK));
    const Descriptor watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!signals.valid() || !watch.valid())
        return report(
            {Verdict::NotGuarded, "cannot wait for signals and the node: " + errorText()});
    Grant grant;
    if (const Result granted = grantPortAccess(path, user, roots, grant);
        granted.verdict != Verdict::Granted)
        return report(granted);
    if (!watchNode(watch.get(), grant))
        return giveBackFor(grant, {Verdict::NotGuarded, "the port could not be watched, or went, "
                                                        "as it was granted; it was taken back"});
    if (!writeLine(STDOUT_FILENO, grantedLine))
        return giveBackFor(grant, {Verdict::NotAnnounced, "the grant could not be announced on "
                                                          "standard output and was taken back"});
    const Ending ending = waitForTheEnd(STDIN_FILENO, signals.get(), watch.get(), grant, bound);
    if (const Result givenBack = grant.giveBack(); givenBack.verdict != Verdict::Granted)
        return report(givenBack);
    const auto note = [name](const std::string &text) {
        writeLine(STDERR_FILENO, std::string(name) + ": " + text);
    };
    if (ending == Ending::NodeChanged)
        note("the port was unplugged, or its owner, group or mode changed: the grant was taken "
             "back");
    if (ending == Ending::BoundReached)
        note("the grant has lasted its longest, " + std::to_string(bound.count()) +
             " s, and was taken back; a write under way goes on");
    return 0;
}

} // namespace pemora::portaccess
