#pragma once

#include "device/serialports.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace pemora {

// The machine the program runs on, as support asks for it.
struct SystemFacts {
    // os-release's PRETTY_NAME.
    QString distribution;
    QString kernelRelease;
    // XDG_CURRENT_DESKTOP; empty when the session sets none.
    QString desktop;
    QString qtVersion;
    // Qt's platform plugin: xcb, wayland.
    QString qtPlatform;
};

// What the running system says of itself now.
SystemFacts currentSystemFacts();

// One write, as its report tells it.
struct WriteReport {
    QDateTime started;
    QDateTime ended;
    SystemFacts system;
    // The firmware written, as its file name tells its version ("1.2.00"); empty when unknown.
    QString firmwareVersion;
    std::optional<QString> port;
    PortIdentity portIdentity;
    // The words avrdude was started with; empty when it was not started.
    QStringList avrdudeWords;
    QString log;
    // avrdude's exit status; none when it did not exit.
    std::optional<int> exitStatus;
    // How the write ended: what the writing page showed, or words of the wizard's own for an
    // ending the page did not show.
    QString title;
    QString message;
    QString hint;
};

// Reports kept in the folder: the newest by the files' own times.
inline constexpr int reportsKept = 20;

// $XDG_STATE_HOME (~/.local/state when it is not set or not absolute) + "/pemora01-updater/";
// empty when the home folder is not known.
QString reportDirectory();

// The report as plain text, with the home directory written "~".
QString reportText(const WriteReport &report);

// Writes the report into directory, which is made private to the user (made when missing, closed
// to others when it is the user's and open to them), as a new file named by the write's start time
// in UTC, then removes the oldest reports beyond reportsKept, never the new one.
// Returns the new file's path. Throws an Error saying why when the report cannot be written, an
// empty directory (no home folder to write it in) included; an old report that cannot be removed
// stays, with a DEBUG line saying why.
QString saveReport(const WriteReport &report, const QString &directory = reportDirectory());

} // namespace pemora
