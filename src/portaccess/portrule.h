#pragma once

#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// What the helper that pkexec runs as root grants, and what the program judges before asking for
// it: one ordinary serial port, as udev leaves a USB serial adapter's node (root's, of a group of
// its own such as dialout or uucp, read and write for that group). A login terminal on a USB
// serial console belongs to its user and to group tty; a node an administrator closed has lost
// its group's read or write. Granting either would hand the caller someone else's session or undo
// the administrator's decision, so the program does not even ask for them.
namespace pemora::portaccess {

// How a request ended; the value is the helper's exit status, one per refusal, so that the
// program and the person reading a log can tell them apart.
enum class Verdict : int {
    Granted = 0,
    WrongArguments = 2,
    NoCaller = 3,
    RelativePath = 4,
    OutsideDevices = 5,
    SymbolicLink = 6,
    NotFound = 7,
    NotCharacterDevice = 8,
    NotUsbSerialPort = 9,
    AclNotChanged = 10,
    // Owned by a user, or by group tty: a login terminal, or a device someone holds.
    LoginTerminal = 11,
    // Of group root: kept for root alone.
    KeptForRoot = 12,
    // Its group, or the ACL's mask, lacks read or write: closed by an administrator.
    ClosedByAdministrator = 13,
    // On a file system mounted beneath the device folder rather than on the device folder's own.
    OtherMount = 14,
    // The grant could not be taken back.
    NotGivenBack = 15,
    // The grant could not be announced on standard output, and was taken back at once.
    NotAnnounced = 16,
};

// The line the helper writes on standard output once it has granted; the grant then lasts until
// its standard input ends.
inline constexpr char grantedLine[] = "granted";

// The group of the terminals (tty), which no serial port given to a user belongs to; none when
// the system has no such group.
inline std::optional<gid_t> terminalGroup() {
    std::vector<char> buffer(4096);
    group entry{};
    group *found = nullptr;
    if (::getgrnam_r("tty", &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return found->gr_gid;
}

// Judges a node's owner, group and mode (whose group bits are the ACL's mask when it has one):
// Granted for an ordinary serial port, otherwise the refusal.
inline Verdict judgeOwnership(const struct stat &status, std::optional<gid_t> terminals) {
    if (status.st_uid != 0 || status.st_gid == terminals)
        return Verdict::LoginTerminal;
    if (status.st_gid == 0)
        return Verdict::KeptForRoot;
    constexpr mode_t groupReadWrite = S_IRGRP | S_IWGRP;
    if ((status.st_mode & groupReadWrite) != groupReadWrite)
        return Verdict::ClosedByAdministrator;
    return Verdict::Granted;
}

} // namespace pemora::portaccess
