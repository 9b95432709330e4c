// pemora01-grant-port-access PORT
// Run as root by pkexec on behalf of the desktop's user (PKEXEC_UID): gives that user read and
// write on the USB serial port PORT, a device node under /dev, by an ACL entry, for as long as
// its standard input stays open. Writes "granted" on standard output once granted; when standard
// input ends (the write is over, or the program that asked has ended, however) or on SIGTERM or
// SIGHUP it takes the entry back and exits 0. Otherwise it exits with the refusal's own status and
// one line on standard error.

#include "grantportaccess.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[]) {
    using namespace pemora::portaccess;
    prepareSignals();
    constexpr char name[] = "pemora01-grant-port-access";
    // Fixed here, never taken from the environment or the command line: they decide what may be
    // granted.
    const SystemRoots system{"/dev", "/sys"};
    Result result;
    uid_t user = 0;
    if (argc != 2)
        result = {Verdict::WrongArguments, "expects exactly one argument, the port's path"};
    else
        result = parseCaller(std::getenv("PKEXEC_UID"), user);
    if (result.verdict != Verdict::Granted) {
        std::fprintf(stderr, "%s: %s\n", name, result.reason.c_str());
        return static_cast<int>(result.verdict);
    }
    return holdPortAccess(name, argv[1], user, system);
}
