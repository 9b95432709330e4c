#pragma once

#include "common/error.h"
#include "device/serialports.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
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
    // A line below the log, on a line of its own: what the console said of the ending. Kept
    // apart so that a long log is never copied to add it.
    QString logNote;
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

// The report's text in pieces, in order, each with the home directory written "~": the head and
// the log's first lines, then the log's following lines, some hundred thousand characters at a
// time, so that a long log can be written a piece at a time.
class ReportPieces {
public:
    static constexpr qsizetype pieceLength = 256 * 1024;

    explicit ReportPieces(const WriteReport &report);

    // The next piece; the text ends once atEnd() holds. The log's note ends the last one.
    QString next();
    bool atEnd() const { return m_headGiven && m_logPosition == m_log.size(); }

private:
    QString m_head;
    QString m_log;
    QString m_logNote;
    bool m_headGiven = false;
    qsizetype m_logPosition = 0;
};

// Why a report could not be written: the folder it was to go in (empty when no home folder is
// known) and the system's reason, beside the whole message.
class ReportError : public Error {
public:
    ReportError(const QString &message, const QString &folder, const QString &reason);

    const QString &folder() const { return m_folder; }
    const QString &reason() const { return m_reason; }

private:
    QString m_folder;
    QString m_reason;
};

// A new report in directory, written a piece at a time. The directory is made private to the
// user (made when missing, closed to others when it is the user's and open to them) and the file
// created, named by the write's start time in UTC, when the object is made; the oldest reports
// beyond reportsKept are removed once the last piece is written, never the new one. Throws a
// ReportError saying why when the report cannot be written, an empty directory (no home folder to
// write it in) included; a report that fails midway is removed. An old report that cannot be
// removed stays, with a DEBUG line saying why.
class ReportFile {
public:
    ReportFile(const WriteReport &report, const QString &directory);

    QString path() const { return m_file.fileName(); }
    // Writes the next piece; whether any is left.
    bool writeNextPiece();
    // Writes the pieces left.
    void writeRest();

private:
    QDir m_directory;
    QFile m_file;
    ReportPieces m_pieces;
};

// Writes the report into directory whole, as a ReportFile, and returns the new file's path.
QString saveReport(const WriteReport &report, const QString &directory = reportDirectory());

} // namespace pemora
