// hold-port-access DEVICES SYSFS USER PORT [BOUND]
// The helper's life (guard, grant, announce, wait for the end, give back) on a device folder and
// a kernel device tree of the test's own, which the installed helper, fixed to /dev and /sys,
// cannot be pointed at, and with a bound of BOUND seconds where given rather than the installed
// helper's fixed one. For the tests alone.

#include "portaccess/grantportaccess.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char *argv[]) {
    using namespace pemora::portaccess;
    constexpr char name[] = "hold-port-access";
    if (const Result guarded = guardAgainstTheCaller(); guarded.verdict != Verdict::Granted) {
        std::fprintf(stderr, "%s: %s\n", name, guarded.reason.c_str());
        return static_cast<int>(guarded.verdict);
    }
    uid_t user = 0;
    if ((argc != 5 && argc != 6) || parseCaller(argv[3], user).verdict != Verdict::Granted) {
        std::fprintf(stderr,
                     "%s: expects a device folder, a device tree, a user, a port and "
                     "maybe a bound in seconds\n",
                     name);
        return static_cast<int>(Verdict::WrongArguments);
    }
    const std::chrono::seconds bound =
        argc == 6 ? std::chrono::seconds(std::stoi(argv[5])) : grantBound;
    return holdPortAccess(name, argv[4], user, {argv[1], argv[2]}, bound);
}
