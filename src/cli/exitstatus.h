#pragma once

namespace pemora::cli {

// How the terminal front end ends, as --help and the man pages document it: one status for each
// way a script must tell apart.
enum ExitStatus : int {
    Written = 0,
    WriteFailed = 1,
    UsageError = 2,
    NoDevice = 3,
    PortUnusable = 4,
    // 128 + SIGINT, as a shell reports a program Ctrl-C ended.
    Interrupted = 130,
};

} // namespace pemora::cli
