#pragma once

#include "portrule.h"

#include <chrono>
#include <string>
#include <sys/types.h>

// What the helper run as root by pkexec decides and does: it gives one user read and write on one
// USB serial port's device node by a POSIX ACL entry, the way the login manager gives a seat's
// user its devices, for as long as the program that asked holds the helper's standard input open
// and the device stays, and never longer than a fixed bound; it refuses everything else. Its
// caller is judged as an attacker: nothing it can do as an ordinary user (signals, limits, timers,
// its standard descriptors, an unplug) ends the helper with the entry in place. Granting a virtual
// console or another terminal would let the user type into someone else's session, which is why a
// port must prove through the kernel's device tree that it is a tty sitting on a USB device, and
// through its owner, group and ACL that it is an ordinary serial port (portrule.h).
namespace pemora::portaccess {

struct Result {
    Verdict verdict = Verdict::Granted;
    // One line saying why, for standard error; empty when granted.
    std::string reason;
};

// Where the device nodes and the kernel's device tree are. The installed helper always uses
// "/dev" and "/sys"; other roots exist for the tests alone, which cannot make device nodes under
// /dev or change /sys.
struct SystemRoots {
    std::string devices;
    std::string sysfs;
};

// The user pkexec ran the helper for, from the text of PKEXEC_UID: decimal digits only.
// Refuses with NoCaller otherwise.
Result parseCaller(const char *text, uid_t &user);

// Read and write given to one user on one node, taken back exactly. It keeps the node it changed
// by a descriptor, so that the node is given back even once it has been unplugged and its name is
// gone or names another device. Giving back is explicit, to report a failure; a grant that goes
// still held is given back then.
class Grant {
public:
    Grant() = default;
    ~Grant();
    Grant(const Grant &) = delete;
    Grant &operator=(const Grant &) = delete;

    bool held() const { return m_node >= 0; }

    // The node the grant is on, as /proc names it whatever became of its name: for watching it.
    std::string node() const;

    // Whether the node is still the one granted: linked (not unplugged) and of the owner, group
    // and mode it had once granted. A device that goes drops its link count; an administrator who
    // closes or gives away the port changes the others.
    bool nodeUnchanged() const;

    // Re-reads the node's ACL and removes the user's entry alone, keeping every entry others
    // added meanwhile, and leaves an ACL that was minimal before minimal again, never giving the
    // group more than the mask allowed meanwhile. Nothing to do when nothing is held.
    Result giveBack();

private:
    friend Result grantPortAccess(const std::string &path, uid_t user, const SystemRoots &roots,
                                  Grant &grant);

    int m_node = -1;
    uid_t m_user = 0;
    bool m_hadExtendedAcl = false;
    uid_t m_owner = 0;
    gid_t m_group = 0;
    mode_t m_mode = 0;
};

// Gives user read and write on the device node at path when it is an ordinary USB serial port
// directly on the file system of roots.devices (judgePort() in portrule.h), holding the grant in
// grant, and changes nothing otherwise. The node is looked up once, without following a symbolic
// link anywhere on the way and without crossing a mount point, and every check and the change act
// on that one lookup, so that nothing can be swapped in between; owner, group, mode and ACL are
// read again right before the ACL is set, and a change refuses (Linux sets an ACL only as a whole,
// so that short gap is all that is left). The port is never opened: opening it would reset the
// device. A mask is never widened.
Result grantPortAccess(const std::string &path, uid_t user, const SystemRoots &roots, Grant &grant);

// The longest a grant lasts, whatever its input does: longer than the slowest write the program
// allows. avrdude's descriptor opened meanwhile stays usable, so a write under way goes on.
inline constexpr std::chrono::minutes grantBound{10};

// Shields the helper from what its caller could have set up to end it with the grant in place;
// call first thing in main(), as root, before anything is granted. It closes every inherited
// descriptor but the standard ones (opening /dev/null for one that is closed), leaves the caller's
// session (setsid: no job-control signal of its terminal reaches the helper), ignores the signals
// that a terminal, a limit, a timer or a closed reader raises (SIGINT, SIGQUIT, SIGTSTP, SIGTTIN,
// SIGTTOU, SIGXFSZ, SIGXCPU, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF), blocks SIGTERM and SIGHUP for
// the wait, zeroes the three interval timers, raises each resource limit the caller could have
// lowered to what the helper needs, and makes standard output and error non-blocking: a line that
// cannot be written now is dropped. NotGuarded when any of it fails.
Result guardAgainstTheCaller();

// The helper's life once it knows its caller: grants, watches the node, says so on output
// (grantedLine), then waits for the first of: its input ending or bringing anything at all (it
// is never read), SIGTERM or SIGHUP, the node going or changing owner, group or mode, and bound;
// then takes the entry back and exits. A grant that cannot be announced is taken back at once.
// Refusals, failures and an ending by the node or the bound go to standard error as one line
// after name. Returns the exit status.
int holdPortAccess(const char *name, const std::string &path, uid_t user, const SystemRoots &roots,
                   std::chrono::seconds bound);

} // namespace pemora::portaccess
