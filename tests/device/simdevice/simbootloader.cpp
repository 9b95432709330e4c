// A stand-in for the ATmega3208 on a pseudo-terminal, so tests run real avrdude end to end.
//
// simbootloader [--mode normal|silent|disconnect|hangup|stall|badsync|corrupt] [--flash-out FILE]
//               [--unplug-marker FILE] [--unplug-after-pages N] [--idle-timeout-ms N]
//               [--page-delay-ms N] [--read-delay-ms N]
//
// The first line on standard output is the port path to give avrdude. The flash image is
// written to --flash-out whenever the host leaves programming mode. The program ends a second
// after the host has closed the port after using it (a real device's port stays when a program
// lets go of it, and the updater watches the port while avrdude ends), or after --idle-timeout-ms
// without a byte from the host.
// In disconnect mode it creates --unplug-marker instead of answering page number
// --unplug-after-pages, then closes the port; the preloaded ptyshim turns the marker into the
// I/O errors of an unplugged USB serial device. In hangup mode it just closes the port there,
// injecting nothing: the port's device file goes away and avrdude's reads see an endless end of
// file, as on Linux when the cable is pulled. In stall mode it keeps the port open there but
// answers nothing more, as a device that hangs mid-write. --page-delay-ms slows each page write
// down to the pace of a person watching the progress, for trying the program by hand, and
// --read-delay-ms each page read, so that a test can act while avrdude verifies. In corrupt
// mode the first page written is stored with one bit wrong and read back as stored.

#include "stk500bootloader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <termios.h>
#include <unistd.h>

namespace {

using pemora::sim::Stk500Bootloader;

enum class Mode { Normal, Silent, Disconnect, Hangup, Stall, Badsync, Corrupt };

// How long the port stays after the host has let go of it.
constexpr useconds_t portLingerUs = 1000 * 1000;

struct Options {
    Mode mode = Mode::Normal;
    std::string flashOut;
    std::string unplugMarker;
    int unplugAfterPages = 4;
    int idleTimeoutMs = 30000;
    int pageDelayMs = 0;
    int readDelayMs = 0;
};

Mode parseMode(std::string_view name) {
    if (name == "normal")
        return Mode::Normal;
    if (name == "silent")
        return Mode::Silent;
    if (name == "disconnect")
        return Mode::Disconnect;
    if (name == "hangup")
        return Mode::Hangup;
    if (name == "stall")
        return Mode::Stall;
    if (name == "badsync")
        return Mode::Badsync;
    if (name == "corrupt")
        return Mode::Corrupt;
    throw std::runtime_error("unknown mode: " + std::string(name));
}

Options parseOptions(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc)
            throw std::runtime_error("missing value for " + std::string(name));
        const char *value = argv[++i];
        if (name == "--mode")
            options.mode = parseMode(value);
        else if (name == "--flash-out")
            options.flashOut = value;
        else if (name == "--unplug-marker")
            options.unplugMarker = value;
        else if (name == "--unplug-after-pages")
            options.unplugAfterPages = std::stoi(value);
        else if (name == "--idle-timeout-ms")
            options.idleTimeoutMs = std::stoi(value);
        else if (name == "--page-delay-ms")
            options.pageDelayMs = std::stoi(value);
        else if (name == "--read-delay-ms")
            options.readDelayMs = std::stoi(value);
        else
            throw std::runtime_error("unknown option: " + std::string(name));
    }
    if (options.mode == Mode::Disconnect && options.unplugMarker.empty())
        throw std::runtime_error("disconnect mode needs --unplug-marker");
    return options;
}

[[noreturn]] void fail(const std::string &what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Written under another name and renamed, so a reader never sees half an image.
void writeFileAtomically(const std::string &path, const char *data, std::size_t size) {
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(data, static_cast<std::streamsize>(size));
        if (!out)
            throw std::runtime_error("cannot write " + partial);
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0)
        fail("cannot rename " + partial);
}

void writeAll(int fd, const std::uint8_t *data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("write to pty");
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

struct Pty {
    int master = -1;
    std::string slavePath;
};

Pty openPty() {
    Pty pty;
    pty.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0)
        fail("cannot open a pseudo-terminal");
    pty.slavePath = ptsname(pty.master);
    termios raw{};
    if (tcgetattr(pty.master, &raw) != 0)
        fail("tcgetattr");
    // Raw from the start: an echo of the host's first bytes would read as a bad answer.
    cfmakeraw(&raw);
    if (tcsetattr(pty.master, TCSANOW, &raw) != 0)
        fail("tcsetattr");
    return pty;
}

// What the device does after handling the host's bytes.
enum class Next { Answer, Close, Stall };

bool failsAfterSomePages(Mode mode) {
    return mode == Mode::Disconnect || mode == Mode::Hangup || mode == Mode::Stall;
}

// How the device fails once it has written its last page.
Next failAfterTheLastPage(const Options &options) {
    if (options.mode == Mode::Stall)
        return Next::Stall;
    if (options.mode == Mode::Disconnect) {
        // The marker first: once the master closes, the shim must already report the unplug to
        // avrdude's pending read.
        writeFileAtomically(options.unplugMarker, "", 0);
    }
    return Next::Close;
}

Next handle(const Options &options, Stk500Bootloader &bootloader, int master,
            const std::uint8_t *data, std::size_t size, int &pagesWritten) {
    if (options.mode == Mode::Silent)
        return Next::Answer;
    for (const Stk500Bootloader::Reply &reply : bootloader.feed(data, size)) {
        if (reply.event == Stk500Bootloader::Event::PageWritten &&
            failsAfterSomePages(options.mode) && ++pagesWritten >= options.unplugAfterPages)
            return failAfterTheLastPage(options);
        if (reply.event == Stk500Bootloader::Event::PageWritten && options.pageDelayMs > 0)
            usleep(static_cast<useconds_t>(options.pageDelayMs) * 1000);
        if (reply.event == Stk500Bootloader::Event::PageRead && options.readDelayMs > 0)
            usleep(static_cast<useconds_t>(options.readDelayMs) * 1000);
        // Saved before the answer goes out, so the image is there once avrdude has ended.
        if (reply.event == Stk500Bootloader::Event::LeftProgramming && !options.flashOut.empty())
            writeFileAtomically(options.flashOut,
                                reinterpret_cast<const char *>(bootloader.flash().data()),
                                bootloader.flash().size());
        writeAll(master, reply.bytes.data(), reply.bytes.size());
    }
    return Next::Answer;
}

void run(const Options &options) {
    const Pty pty = openPty();
    // Holding a slave open keeps the master from reporting a hang-up before the host has
    // opened the port; it is let go once the host has spoken, so the host's close ends us.
    int heldSlave = open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (heldSlave < 0)
        fail("cannot open " + pty.slavePath);
    std::cout << pty.slavePath << std::endl;

    Stk500Bootloader bootloader;
    if (options.mode == Mode::Badsync)
        bootloader.setSyncByteAfterFirstSync(0x6d);
    if (options.mode == Mode::Corrupt)
        bootloader.corruptNextPageWrite();
    int pagesWritten = 0;
    bool stalled = false;
    for (;;) {
        pollfd watched{pty.master, POLLIN, 0};
        const int ready = poll(&watched, 1, options.idleTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            fail("poll");
        if (ready == 0) {
            std::cerr << "simbootloader: idle for " << options.idleTimeoutMs << " ms, ending\n";
            return;
        }
        std::uint8_t buffer[4096];
        const ssize_t received = read(pty.master, buffer, sizeof buffer);
        if (received < 0 && errno == EINTR)
            continue;
        // EIO on a master means every slave is closed: the host is gone.
        if (received <= 0) {
            usleep(portLingerUs);
            return;
        }
        if (heldSlave >= 0) {
            close(heldSlave);
            heldSlave = -1;
        }
        if (stalled)
            continue;
        const Next next = handle(options, bootloader, pty.master, buffer,
                                 static_cast<std::size_t>(received), pagesWritten);
        if (next == Next::Close)
            return;
        stalled = next == Next::Stall;
    }
}

} // namespace

int main(int argc, char **argv) {
    try {
        run(parseOptions(argc, argv));
        return EXIT_SUCCESS;
    } catch (const std::exception &error) {
        std::cerr << "simbootloader: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
