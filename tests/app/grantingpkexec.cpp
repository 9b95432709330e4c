// A stand-in for pkexec whose user has just authenticated, for the tests alone:
// pkexec --disable-internal-agent HELPER PORT.
// The test that uses it installs a copy setuid root in a folder of its own, beside a device folder
// ("dev") that holds the simulated device's port and a kernel device tree ("sys") in which that
// port is a USB serial port; the machine's own /dev and /sys cannot show one. It then does what
// the helper does, with the helper's own checks, grant and return, for the user who ran it, and
// exits as pkexec would: with the helper's status, or 127 when HELPER is not a program. Like
// pkexec, it becomes root in full before it grants, so that the user can no longer signal it. It
// refuses, as pkexec's text agent would leave the window's user waiting, a call without
// --disable-internal-agent, and an environment that holds more than a path and the locale.

#include "portaccess/grantportaccess.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

extern char **environ;

namespace {

constexpr char name[] = "granting-pkexec";
constexpr int notAuthorized = 127;

int refuse(const std::string &why) {
    std::fprintf(stderr, "%s: %s\n", name, why.c_str());
    return notAuthorized;
}

// The first variable that is neither the path nor the locale; empty when there is none.
std::string unexpectedVariable() {
    for (char **variable = environ; *variable; ++variable) {
        const std::string entry(*variable);
        const std::string key = entry.substr(0, entry.find('='));
        if (key != "PATH" && key != "LANG" && key != "LANGUAGE" && key.rfind("LC_", 0) != 0)
            return key;
    }
    return {};
}

} // namespace

int main(int argc, char *argv[]) {
    using namespace pemora::portaccess;
    if (const Result guarded = guardAgainstTheCaller(); guarded.verdict != Verdict::Granted)
        return refuse(guarded.reason);
    if (argc != 4 || std::strcmp(argv[1], "--disable-internal-agent") != 0 ||
        ::access(argv[2], X_OK) != 0)
        return refuse("expects --disable-internal-agent, an executable helper and a port");
    if (const std::string variable = unexpectedVariable(); !variable.empty())
        return refuse("the environment holds " + variable);
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return refuse(std::string("/proc/self/exe: ") + std::strerror(errno));
    std::string folder(self, std::size_t(length));
    folder.erase(folder.rfind('/'));
    const uid_t caller = ::getuid();
    if (::setresgid(0, 0, 0) != 0 || ::setresuid(0, 0, 0) != 0)
        return refuse(std::string("cannot become root: ") + std::strerror(errno));
    return holdPortAccess(name, argv[3], caller, {folder + "/dev", folder + "/sys"}, grantBound);
}
