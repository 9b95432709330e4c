// hold-port-access DEVICES SYSFS USER PORT
// The helper's life (grant, announce, wait for the end of standard input or a signal, give back)
// on a device folder and a kernel device tree of the test's own, which the installed helper, fixed
// to /dev and /sys, cannot be pointed at. For the tests alone.

#include "portaccess/grantportaccess.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[]) {
    using namespace pemora::portaccess;
    prepareSignals();
    constexpr char name[] = "hold-port-access";
    uid_t user = 0;
    if (argc != 5 || parseCaller(argv[3], user).verdict != Verdict::Granted) {
        std::fprintf(stderr, "%s: expects a device folder, a device tree, a user and a port\n",
                     name);
        return static_cast<int>(Verdict::WrongArguments);
    }
    return holdPortAccess(name, argv[4], user, {argv[1], argv[2]});
}
