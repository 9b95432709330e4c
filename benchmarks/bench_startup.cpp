// Start-up of the updater against the least Qt Widgets window, measured side by side under one
// Xvfb of its own:
//
//   bench_startup UPDATER MINIMAL [STARTS]
//
// Each program is started STARTS times (9 by default), the two taking turns. For every start: the
// time from the spawn to the window being mapped (the X server's MapNotify), and, once the window
// has been up for a moment, the peak resident set (VmHWM) and the proportional shares of anonymous
// and file-backed memory (smaps_rollup). Prints the medians, the updater's ratios to the minimal
// window, and the shared libraries the updater has loaded at that point beyond the minimal
// window's.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// How long the window stays up before its memory is read: long enough for the first page to be
// laid out and painted.
constexpr auto settleTime = std::chrono::milliseconds(1000);
constexpr auto mapTimeout = std::chrono::seconds(20);

[[noreturn]] void fail(const std::string &why) {
    std::fprintf(stderr, "bench_startup: %s\n", why.c_str());
    std::exit(1);
}

struct Sample {
    double mappedMs = 0;
    double peakRssMb = 0;
    double pssAnonMb = 0;
    double pssFileMb = 0;
};

pid_t spawn(const std::vector<std::string> &words, const std::vector<std::string> &environment) {
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The programs' console lines would only disturb the figures.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        fail("cannot start " + words[0] + ": " + std::strerror(error));
    return pid;
}

void endProcess(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// A private X server: Xvfb picks a free display and writes its number to the pipe. It does not
// reset when a program leaves: the next program's start could meet the server in its reset.
struct XServer {
    pid_t pid = 0;
    std::string display;

    XServer() {
        int pipe[2];
        if (::pipe(pipe) != 0)
            fail("pipe");
        const std::string fd = std::to_string(pipe[1]);
        const std::vector<std::string> words{
            "/usr/bin/Xvfb", "-noreset",  "-displayfd", fd, "-screen", "0",
            "1920x1080x24",  "-nolisten", "tcp"};
        std::vector<char *> argv;
        for (const std::string &word : words)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            fail("cannot start Xvfb (install xvfb)");
        ::close(pipe[1]);
        std::string number;
        char c = 0;
        while (::read(pipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipe[0]);
        if (number.empty())
            fail("Xvfb did not say its display");
        display = ":" + number;
    }
    ~XServer() {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
};

// Waits for the next top-level window to be mapped on the server.
class MapWatch {
public:
    explicit MapWatch(const std::string &display) {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            fail("cannot connect to " + display);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~MapWatch() { xcb_disconnect(m_connection); }

    bool waitForMap(Clock::time_point deadline) {
        pollfd watched{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                std::free(event);
                if (mapped)
                    return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || ::poll(&watched, 1, int(left.count())) < 0)
                return false;
        }
    }

private:
    xcb_connection_t *m_connection;
};

std::map<std::string, double> statusFields(pid_t pid, const std::string &file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::map<std::string, double> fields;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        double kb = 0;
        if (words >> name >> kb && name.back() == ':')
            fields[name.substr(0, name.size() - 1)] = kb / 1024.0;
    }
    return fields;
}

std::set<std::string> sharedLibraries(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libraries;
    std::string line;
    while (std::getline(in, line)) {
        const auto slash = line.rfind('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            libraries.insert(line.substr(slash + 1));
    }
    return libraries;
}

struct Program {
    std::string name;
    std::string path;
    std::vector<Sample> samples;
    std::set<std::string> libraries;
};

void startOnce(Program &program, MapWatch &watch, const std::vector<std::string> &environment) {
    const Clock::time_point spawned = Clock::now();
    const pid_t pid = spawn({program.path}, environment);
    if (!watch.waitForMap(spawned + mapTimeout)) {
        endProcess(pid);
        fail(program.name + ": no window within 20 s");
    }
    Sample sample;
    sample.mappedMs = std::chrono::duration<double, std::milli>(Clock::now() - spawned).count();
    ::usleep(std::chrono::microseconds(settleTime).count());
    const auto status = statusFields(pid, "status");
    const auto rollup = statusFields(pid, "smaps_rollup");
    sample.peakRssMb = status.count("VmHWM") ? status.at("VmHWM") : 0;
    sample.pssAnonMb = rollup.count("Pss_Anon") ? rollup.at("Pss_Anon") : 0;
    sample.pssFileMb = rollup.count("Pss_File") ? rollup.at("Pss_File") : 0;
    program.libraries = sharedLibraries(pid);
    endProcess(pid);
    program.samples.push_back(sample);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double medianOf(const Program &program, double Sample::*field) {
    std::vector<double> values;
    for (const Sample &sample : program.samples)
        values.push_back(sample.*field);
    return median(values);
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 3)
        fail("usage: bench_startup UPDATER MINIMAL [STARTS]");
    const int starts = argc > 3 ? std::atoi(argv[3]) : 9;
    char scratchTemplate[] = "/tmp/bench-startup-XXXXXX";
    // mkdtemp makes it 0700, as a runtime directory must be.
    const char *scratch = ::mkdtemp(scratchTemplate);
    if (!scratch)
        fail("mkdtemp");

    XServer server;
    MapWatch watch(server.display);
    // A session as bare as the benchmark's server: no bus, no desktop, the state kept apart.
    const std::string home = std::string(scratch);
    const std::vector<std::string> environment{"DISPLAY=" + server.display,
                                               "QT_QPA_PLATFORM=xcb",
                                               "HOME=" + home,
                                               "XDG_STATE_HOME=" + home + "/state",
                                               "XDG_CACHE_HOME=" + home + "/cache",
                                               "XDG_RUNTIME_DIR=" + home,
                                               "TMPDIR=" + home,
                                               "PATH=/usr/bin:/bin",
                                               "LANG=C.UTF-8",
                                               "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                                               "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent"};

    Program updater{"updater", argv[1], {}, {}};
    Program minimal{"minimal window", argv[2], {}, {}};
    // One start each before measuring, so that both find the same files in the page cache.
    startOnce(updater, watch, environment);
    startOnce(minimal, watch, environment);
    updater.samples.clear();
    minimal.samples.clear();
    for (int i = 0; i < starts; ++i) {
        startOnce(updater, watch, environment);
        startOnce(minimal, watch, environment);
    }

    std::printf("Start-up, %d starts each under one Xvfb (medians)\n", starts);
    std::printf("%-26s %12s %12s %8s\n", "", "updater", "minimal", "ratio");
    const auto row = [&](const char *label, double Sample::*field, const char *unit) {
        const double a = medianOf(updater, field);
        const double b = medianOf(minimal, field);
        std::printf("%-26s %9.1f %-2s %9.1f %-2s %8.2f\n", label, a, unit, b, unit, a / b);
    };
    row("spawn -> window mapped", &Sample::mappedMs, "ms");
    row("peak RSS at page 1", &Sample::peakRssMb, "MB");
    row("anonymous (Pss_Anon)", &Sample::pssAnonMb, "MB");
    row("file-backed (Pss_File)", &Sample::pssFileMb, "MB");
    std::printf("Libraries the updater has loaded beyond the minimal window's:");
    for (const std::string &library : updater.libraries)
        if (!minimal.libraries.count(library))
            std::printf(" %s", library.c_str());
    std::printf("\n");
    std::fflush(stdout);
    std::string remove = std::string("rm -rf '") + scratch + "'";
    return std::system(remove.c_str()) == 0 ? 0 : 1;
}
