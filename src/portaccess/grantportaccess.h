#pragma once

#include "portrule.h"

#include <optional>
#include <string>
#include <sys/types.h>

// What the helper run as root by pkexec decides and does: it gives one user read and write on one
// USB serial port's device node by a POSIX ACL entry, the way the login manager gives a seat's
// user its devices, for as long as the program that asked holds the helper's standard input open,
// and refuses everything else. Granting a virtual console or another terminal would let the user
// type into someone else's session, which is why a port must prove through the kernel's device
// tree that it is a tty sitting on a USB device, and through its owner, group and mode that it is
// an ordinary serial port (portrule.h).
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

// Read and write given to one user on one node, and what the node's ACL held before, so that
// exactly that can be put back. It keeps the node it changed by a descriptor, so that the node is
// given back even once it has been unplugged and its name is gone or names another device.
// Giving back is explicit, to report a failure; a grant that goes still held is given back then.
class Grant {
public:
    Grant() = default;
    ~Grant();
    Grant(const Grant &) = delete;
    Grant &operator=(const Grant &) = delete;

    bool held() const { return m_node >= 0; }

    // What the node's ACL held before the grant, for giving it back.
    struct Kept {
        bool hadExtendedAcl = false;
        // The permissions of the user's own entry before the grant; none when there was none.
        std::optional<int> previousPermissions;
    };

    // Removes the user's entry (or puts back the permissions it had), keeping every entry others
    // added meanwhile, and leaves an ACL that was minimal before minimal again, never giving the
    // group more than the mask allowed meanwhile. Nothing to do when nothing is held.
    Result giveBack();

private:
    friend Result grantPortAccess(const std::string &path, uid_t user, const SystemRoots &roots,
                                  Grant &grant);

    int m_node = -1;
    uid_t m_user = 0;
    Kept m_kept;
};

// Gives user read and write on the device node at path when it is an ordinary USB serial port
// directly on the file system of roots.devices, holding the grant in grant, and changes nothing
// otherwise. The node is looked up once, without following a symbolic link anywhere on the way
// and without crossing a mount point, and every check and the change act on that one lookup, so
// that nothing can be swapped in between. The port is never opened: opening it would reset the
// device. A mask is never widened: the node's group class must already read and write.
Result grantPortAccess(const std::string &path, uid_t user, const SystemRoots &roots, Grant &grant);

// The helper's life once it knows its caller: grants, says so on output (grantedLine), then
// waits until input ends or SIGTERM or SIGHUP comes, and gives the port back. SIGINT and SIGQUIT
// are ignored: a Ctrl-C in a terminal reaches the whole foreground group, and the grant must end
// by its input closing rather than by a signal that leaves nothing behind. Refusals and failures
// go to standard error as one line after name. Returns the exit status.
int holdPortAccess(const char *name, const std::string &path, uid_t user, const SystemRoots &roots);

// Sets up the signals as holdPortAccess needs them; call first thing in main(), before anything
// is granted, so that no signal can come between the grant and the wait.
void prepareSignals();

} // namespace pemora::portaccess
