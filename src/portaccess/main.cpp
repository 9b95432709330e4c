// pemora01-grant-port-access PORT
// Run as root by pkexec on behalf of the desktop's user (PKEXEC_UID): gives that user read and
// write on the USB serial port PORT, a device node under /dev, by an ACL entry. Exits 0 when
// granted; otherwise with the refusal's own status and one line on standard error.

#include "grantportaccess.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[]) {
    using namespace pemora::portaccess;
    // Fixed here, never taken from the environment or the command line: they decide what may be
    // granted.
    const SystemRoots system{"/dev", "/sys"};
    uid_t user = 0;
    Result result;
    if (argc != 2)
        result = {Verdict::WrongArguments, "expects exactly one argument, the port's path"};
    else
        result = parseCaller(std::getenv("PKEXEC_UID"), user);
    if (result.verdict == Verdict::Granted)
        result = grantPortAccess(argv[1], user, system);
    if (result.verdict != Verdict::Granted)
        std::fprintf(stderr, "pemora01-grant-port-access: %s\n", result.reason.c_str());
    return static_cast<int>(result.verdict);
}
