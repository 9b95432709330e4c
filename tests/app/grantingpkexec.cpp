// A stand-in for pkexec whose user has just authenticated, for the tests alone: pkexec HELPER PORT.
// The test that uses it installs a copy setuid root in a folder of its own, beside a device folder
// ("dev") that holds the simulated device's port and a kernel device tree ("sys") in which that
// port is a USB serial port; the machine's own /dev and /sys cannot show one. It then does what
// the helper does, with the helper's own checks and change, for the user who ran it, and exits as
// pkexec would: with the helper's status, or 127 when HELPER is not a program.

#include "portaccess/grantportaccess.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char *argv[]) {
    using namespace pemora::portaccess;
    constexpr int notAuthorized = 127;
    if (argc != 3 || ::access(argv[1], X_OK) != 0) {
        std::fprintf(stderr, "granting-pkexec: expects an executable helper and a port\n");
        return notAuthorized;
    }
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::perror("granting-pkexec: /proc/self/exe");
        return notAuthorized;
    }
    std::string folder(self, std::size_t(length));
    folder.erase(folder.rfind('/'));
    const Result result = grantPortAccess(argv[2], ::getuid(), {folder + "/dev", folder + "/sys"});
    if (result.verdict != Verdict::Granted)
        std::fprintf(stderr, "granting-pkexec: %s\n", result.reason.c_str());
    return static_cast<int>(result.verdict);
}
