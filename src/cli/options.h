#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <variant>

namespace pemora::cli {

// What the command line asks for.
struct Options {
    // The port to write to, detection skipped; none for the guided run.
    std::optional<QString> port;
    // Ask nothing: for scripts.
    bool yes = false;
    // How long to look for the device before giving up; none to watch until interrupted.
    std::optional<std::chrono::milliseconds> timeout;
    // Stream avrdude's log and the console lines as they come.
    bool verbose = false;
};

enum class InfoRequest { Help, Version };

// A command line the program cannot run: why, in one line.
struct UsageProblem {
    QString reason;
};

using ParsedCommandLine = std::variant<Options, InfoRequest, UsageProblem>;

// Reads the arguments after the program's name.
ParsedCommandLine parseCommandLine(const QStringList &arguments);

} // namespace pemora::cli
