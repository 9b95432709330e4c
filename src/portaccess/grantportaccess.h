#pragma once

#include <string>
#include <sys/types.h>

// What the helper run as root by pkexec decides and does: it gives one user read and write on one
// USB serial port's device node by a POSIX ACL entry, the way the login manager gives a seat's
// user its devices, and refuses everything else. Granting a virtual console or another terminal
// would let the user type into someone else's session, which is why a port must prove through
// the kernel's device tree that it is a tty sitting on a USB device.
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
};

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

// Gives user read and write on the device node at path when it is a USB serial port under
// roots.devices, and changes nothing otherwise. The node is looked up once, without following a
// symbolic link anywhere on the way, and every check and the change act on that one lookup, so
// that nothing can be swapped in between. The port is never opened: opening it would reset the
// device.
Result grantPortAccess(const std::string &path, uid_t user, const SystemRoots &roots);

} // namespace pemora::portaccess
