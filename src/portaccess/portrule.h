#pragma once

#include <acl/libacl.h>
#include <grp.h>
#include <optional>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// What the helper that pkexec runs as root grants, and what the program judges before asking for
// it: one ordinary serial port, as udev leaves a USB serial adapter's node (root's, of a group of
// its own such as dialout or uucp, read and write for that group). A login terminal on a USB
// serial console belongs to its user and to group tty; a node an administrator closed has lost
// its group's read or write, or names the caller in an entry of its own. Granting any of these
// would hand the caller someone else's session or undo the administrator's decision, so the
// program does not even ask for them.
namespace pemora::portaccess {

// How a request ended; the value is the helper's exit status, one per refusal, so that the
// program and the person reading a log can tell them apart.
//
// What the helper refuses, as its caller could try it (the caller is whoever pkexec ran it for:
// it chooses the argument, the environment pkexec lets through, the standard descriptors, the
// resource limits, the interval timers and the moment it signals the node's name changing):
//
//  status  refusal                 what the caller tried
//  2       WrongArguments          no port, or more than one
//  3       NoCaller                run without pkexec, or PKEXEC_UID not a user
//  4       RelativePath            a path resolved against a folder the caller chose
//  5       OutsideDevices          a path out of /dev, or one with "..", "." or "//" in it
//  6       SymbolicLink            a link on the way, to reach a node the rule would refuse
//  7       NotFound                a node that is not there
//  8       NotCharacterDevice      a block device, fifo, folder or file
//  9       NotUsbSerialPort        a virtual console, built-in serial port or pseudo-terminal
//  10      AclNotChanged           (the ACL could not be read or set)
//  11      LoginTerminal           a node owned by a user, or of group tty
//  12      KeptForRoot             a node of group root
//  13      ClosedByAdministrator   the owning group's entry or the mask lacks read or write
//  14      OtherMount              a node on a file system mounted beneath /dev
//  15      NotGivenBack            (the entry could not be taken back)
//  16      NotAnnounced            an output that cannot take the "granted" line now
//  17      OwnEntry                a node whose ACL names the caller already: an administrator
//                                  who wrote user:<caller>:... meant it, even ---
//  18      ChangedMeanwhile        owner, group, mode or ACL changed between judging and setting
//  19      NoTerminalGroup         a system whose tty group cannot be looked up: no node can be
//                                  told from a login terminal, so none is granted
//  20      NotGuarded              the helper could not shield itself from its caller's limits,
//                                  timers and signals, so that it could be ended with the grant
//                                  in place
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
    LoginTerminal = 11,
    KeptForRoot = 12,
    ClosedByAdministrator = 13,
    OtherMount = 14,
    NotGivenBack = 15,
    NotAnnounced = 16,
    OwnEntry = 17,
    ChangedMeanwhile = 18,
    NoTerminalGroup = 19,
    NotGuarded = 20,
};

// The line the helper writes on standard output once it has granted; the grant then lasts until
// its standard input ends, the node goes or changes, or its bound is reached.
inline constexpr char grantedLine[] = "granted";

// The group of the terminals (tty), which no serial port given to a user belongs to; none when it
// cannot be looked up.
inline std::optional<gid_t> terminalGroup() {
    std::vector<char> buffer(16384);
    group entry{};
    group *found = nullptr;
    if (::getgrnam_r("tty", &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return found->gr_gid;
}

// What the rule reads of a node: owner, group and mode, and of its access ACL the owning group's
// entry, the mask (the owning group's entry again where there is none) and whether the caller has
// an entry of its own. Permissions are ACL_READ | ACL_WRITE | ACL_EXECUTE.
struct NodeAccess {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    int owningGroup = 0;
    int mask = 0;
    bool callerNamed = false;
};

namespace rule {

inline std::optional<int> permissionsOf(acl_entry_t entry) {
    acl_permset_t set{};
    if (acl_get_permset(entry, &set) != 0)
        return std::nullopt;
    int permissions = 0;
    for (const acl_perm_t permission : {ACL_READ, ACL_WRITE, ACL_EXECUTE}) {
        const int has = acl_get_perm(set, permission);
        if (has < 0)
            return std::nullopt;
        if (has == 1)
            permissions |= int(permission);
    }
    return permissions;
}

inline bool namesUser(acl_entry_t entry, uid_t user) {
    auto *qualifier = static_cast<uid_t *>(acl_get_qualifier(entry));
    const bool same = qualifier && *qualifier == user;
    acl_free(qualifier);
    return same;
}

} // namespace rule

// The rule's view of a node whose status is known and whose access ACL is acl; none when the ACL
// cannot be read whole.
inline std::optional<NodeAccess> nodeAccess(const struct stat &status, acl_t acl, uid_t caller) {
    NodeAccess access{status.st_uid, status.st_gid, status.st_mode};
    std::optional<int> owningGroup;
    std::optional<int> mask;
    acl_entry_t entry{};
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag{};
        if (acl_get_tag_type(entry, &tag) != 0)
            return std::nullopt;
        if (tag == ACL_GROUP_OBJ && !(owningGroup = rule::permissionsOf(entry)))
            return std::nullopt;
        if (tag == ACL_MASK && !(mask = rule::permissionsOf(entry)))
            return std::nullopt;
        if (tag == ACL_USER && rule::namesUser(entry, caller))
            access.callerNamed = true;
    }
    if (!owningGroup)
        return std::nullopt;
    access.owningGroup = *owningGroup;
    access.mask = mask.value_or(*owningGroup);
    return access;
}

// Judges a node by its owner, group and ACL: Granted for an ordinary serial port that the caller
// has no entry of its own on, otherwise the refusal. Without the tty group nothing can be told
// from a login terminal: the rule then refuses.
inline Verdict judgePort(const NodeAccess &node, std::optional<gid_t> terminals) {
    constexpr int readWrite = ACL_READ | ACL_WRITE;
    if (!terminals)
        return Verdict::NoTerminalGroup;
    if (node.owner != 0 || node.group == *terminals)
        return Verdict::LoginTerminal;
    if (node.group == 0)
        return Verdict::KeptForRoot;
    if ((node.owningGroup & readWrite) != readWrite || (node.mask & readWrite) != readWrite)
        return Verdict::ClosedByAdministrator;
    if (node.callerNamed)
        return Verdict::OwnEntry;
    return Verdict::Granted;
}

} // namespace pemora::portaccess
