// pemora01-grant-port-access PORT
// Run as root by pkexec on behalf of the desktop's user (PKEXEC_UID): gives that user read and
// write on the USB serial port PORT, a device node under /dev, by an ACL entry, for as long as
// its standard input stays open and brings nothing, the port stays plugged in and unchanged, and
// at most ten minutes. Writes "granted" on standard output once granted; when standard input ends
// (the write is over, or the program that asked has ended, however), on SIGTERM or SIGHUP, when
// the port goes or changes, or at the bound, it takes the entry back and exits 0. Otherwise it
// exits with the refusal's own status and one line on standard error.

#include "grantportaccess.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace pemora::portaccess;

// The caller's request, once the helper is guarded against the caller: user gets whom to grant.
Result request(int argc, uid_t &user) {
    if (Result guarded = guardAgainstTheCaller(); guarded.verdict != Verdict::Granted)
        return guarded;
    if (argc != 2)
        return {Verdict::WrongArguments, "expects exactly one argument, the port's path"};
    return parseCaller(std::getenv("PKEXEC_UID"), user);
}

} // namespace

int main(int argc, char *argv[]) {
    constexpr char name[] = "pemora01-grant-port-access";
    uid_t user = 0;
    if (const Result refused = request(argc, user); refused.verdict != Verdict::Granted) {
        std::fprintf(stderr, "%s: %s\n", name, refused.reason.c_str());
        return static_cast<int>(refused.verdict);
    }
    // Fixed here, never taken from the environment or the command line: they decide what may be
    // granted, and for how long.
    const SystemRoots system{"/dev", "/sys"};
    return holdPortAccess(name, argv[1], user, system, grantBound);
}
