#include "writereport.h"

#include "avrdude/avrdudeoutput.h"
#include "common/console.h"
#include "common/error.h"
#include "common/logtext.h"
#include "common/programversion.h"
#include "common/userfolders.h"
#include "system/shellprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pemora {

namespace {

// A start time to the second, in UTC, names a report, so that a move across zones or a change of
// summer time cannot give two writes the same name; a second write in the same second gets "_2"
// and so on, so that no report is ever overwritten.
const QString nameTimeFormat = QStringLiteral("yyyy-MM-dd'T'HH-mm-ss");
const QString fileNameTimeFormat = nameTimeFormat + QStringLiteral("'Z'");
// Earlier reports were named by the local time, without the "Z"; they are reports all the same.
const QRegularExpression
    reportFileName(QStringLiteral(R"(^(\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d)(Z?)(?:_\d+)?\.txt$)"));
// A file system on another machine's clock may run a little ahead of ours.
constexpr int clockSlackSeconds = 60;
constexpr QFile::Permissions privateFilePermissions = QFile::ReadOwner | QFile::WriteOwner;

QString orElse(const QString &value, const QString &fallback) {
    return value.isEmpty() ? fallback : value;
}

QString timeText(const QDateTime &time) {
    // With the offset, so that support can line the report up with the user's clock.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString commandText(const QStringList &words) {
    return words.isEmpty() ? QStringLiteral("none (avrdude was not started)")
                           : ShellProcess::commandLine(words);
}

QString exitStatusText(const std::optional<int> &status) {
    return status ? QString::number(*status) : QStringLiteral("none (avrdude did not exit)");
}

// A link the user made in the folder's place, to a folder of the user's own that others cannot
// look into (the reports kept on another disk, say): it is followed. One that leads anywhere else
// is not, as the reports hold serial numbers and paths.
bool isLinkToPrivateFolderOfTheUser(const QString &path) {
    const QByteArray name = QFile::encodeName(QDir::cleanPath(path));
    struct stat link {};
    if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return false;
    const int descriptor = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat folder {};
    const bool judged = ::fstat(descriptor, &folder) == 0;
    ::close(descriptor);
    return judged && folder.st_uid == ::geteuid() && (folder.st_mode & 07777) == S_IRWXU;
}

// Reports hold serial numbers and paths: the folder is made, or closed to others, as the user's
// alone. A folder of someone else's is left as it is; the reports in it are the user's alone all
// the same.
void makeReportFolder(const QString &path) {
    if (isLinkToPrivateFolderOfTheUser(path))
        return;
    try {
        makePrivateFolder(path);
    } catch (const FolderError &error) {
        throw ReportError(QStringLiteral("Cannot create the folder %1: %2")
                              .arg(withHomeAsTilde(error.folder()), error.reason()),
                          error.folder(), error.reason());
    }
}

// A file opened in directory that did not exist before, named by the start time.
void openNewReportFile(QFile &file, const QDir &directory, const QDateTime &started) {
    const QString stem = started.toUTC().toString(fileNameTimeFormat);
    for (int number = 1;; ++number) {
        const QString name = number == 1 ? stem + QStringLiteral(".txt")
                                         : QStringLiteral("%1_%2.txt").arg(stem).arg(number);
        file.setFileName(directory.filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                      privateFilePermissions))
            return;
        if (!file.exists())
            throw ReportError(QStringLiteral("Cannot create the report %1: %2")
                                  .arg(withHomeAsTilde(file.fileName()), file.errorString()),
                              directory.path(), file.errorString());
    }
}

void writeToReportFile(QFile &file, const QByteArray &bytes) {
    // A short write says nothing; the next one fails with the reason, a full disk say.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 now = file.write(bytes.constData() + written, bytes.size() - written);
        if (now <= 0) {
            const QString reason = file.errorString();
            file.close();
            file.remove();
            throw ReportError(QStringLiteral("Cannot write the report %1: %2")
                                  .arg(withHomeAsTilde(file.fileName()), reason),
                              QFileInfo(file).path(), reason);
        }
        written += now;
    }
}

// The time a report's name gives, in UTC or, for the names of earlier versions, in local time.
QDateTime nameTime(const QRegularExpressionMatch &name) {
    QDateTime time = QDateTime::fromString(name.captured(1), nameTimeFormat);
    if (!name.captured(2).isEmpty())
        time.setTimeZone(QTimeZone::utc());
    return time;
}

// A report named or dated later than now was written while the clock ran ahead: its time says
// nothing of how recent it is.
bool isDatedInTheFuture(const QFileInfo &report, const QDateTime &now) {
    const QDateTime limit = now.addSecs(clockSlackSeconds);
    const QDateTime named = nameTime(reportFileName.match(report.fileName()));
    return report.lastModified() > limit || (named.isValid() && named > limit);
}

// Keeps the newest reports by the files' own times rather than by their names, which tell the time
// of a clock that may have been wrong; reports dated in the future go first, so that a clock once
// set ahead never costs the reports of the latest writes. The report just written stays whatever
// its time, counted among those kept.
void removeOldReports(const QDir &directory, const QString &justWritten) {
    QFileInfoList reports =
        directory.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Time);
    reports.removeIf([&justWritten](const QFileInfo &report) {
        return report.fileName() == justWritten ||
               !reportFileName.match(report.fileName()).hasMatch();
    });
    const QDateTime now = QDateTime::currentDateTime();
    std::stable_partition(reports.begin(), reports.end(), [&now](const QFileInfo &report) {
        return !isDatedInTheFuture(report, now);
    });
    for (qsizetype index = reportsKept - 1; index < reports.size(); ++index) {
        QFile old(reports.at(index).filePath());
        if (!old.remove())
            debugLine(QStringLiteral("Cannot remove the old report %1: %2")
                          .arg(withHomeAsTilde(old.fileName()), old.errorString()));
    }
}

// Read as the application's property, so that the report needs no GUI library: the terminal
// front end runs without a display, and so without a platform plugin.
QString platformName() {
    const QCoreApplication *application = QCoreApplication::instance();
    const QVariant name = application ? application->property("platformName") : QVariant();
    return name.isValid() ? name.toString() : QStringLiteral("none (no display)");
}

} // namespace

ReportError::ReportError(const QString &message, const QString &folder, const QString &reason)
    : Error(message), m_folder(folder), m_reason(reason) {}

SystemFacts currentSystemFacts() {
    return {QSysInfo::prettyProductName(), QSysInfo::kernelVersion(),
            qEnvironmentVariable("XDG_CURRENT_DESKTOP"), QString::fromLatin1(qVersion()),
            platformName()};
}

QString reportDirectory() {
    const QString stateHome = userStateDirectory();
    return stateHome.isEmpty() ? QString() : stateHome + QStringLiteral("/pemora01-updater/");
}

ReportPieces::ReportPieces(const WriteReport &report)
    : m_log(report.log), m_logNote(report.logNote) {
    const QString unknown = QStringLiteral("unknown");
    const QStringList lines{
        QStringLiteral("%1 %2: write report").arg(programName, programVersion),
        QString(),
        QStringLiteral("Started: ") + timeText(report.started),
        QStringLiteral("Ended: ") + timeText(report.ended),
        QString(),
        QStringLiteral("Distribution: ") + orElse(report.system.distribution, unknown),
        QStringLiteral("Kernel: ") + orElse(report.system.kernelRelease, unknown),
        QStringLiteral("Desktop: ") + orElse(report.system.desktop, QStringLiteral("not set")),
        QStringLiteral("Qt: %1, platform %2")
            .arg(report.system.qtVersion, orElse(report.system.qtPlatform, unknown)),
        QStringLiteral("avrdude: ") + orElse(avrdudeVersionIn(report.log), unknown),
        QString(),
        QStringLiteral("Firmware: ") + orElse(report.firmwareVersion, unknown),
        QStringLiteral("Port: ") + report.port.value_or(QStringLiteral("none")),
        QStringLiteral("Port identity: ") + portIdentityText(report.portIdentity),
        QStringLiteral("Command: ") + commandText(report.avrdudeWords),
        QStringLiteral("Exit status: ") + exitStatusText(report.exitStatus),
        QString(),
        QStringLiteral("Title: ") + report.title,
        QStringLiteral("Message: ") + report.message,
        QStringLiteral("Hint: ") + orElse(report.hint, QStringLiteral("none")),
        QString(),
        QStringLiteral("Log:"),
        QString(),
    };
    m_head = lines.join(u'\n');
}

QString ReportPieces::next() {
    // A piece ends where a line does, so that the home directory, never split by a line break, is
    // found whole in one piece.
    QString piece;
    if (!std::exchange(m_headGiven, true))
        piece = m_head;
    const qsizetype start = m_logPosition;
    const qsizetype limit = start + pieceLength;
    qsizetype end = m_log.size();
    if (limit < end) {
        qsizetype lineEnd = m_log.lastIndexOf(u'\n', limit - 1);
        if (lineEnd < start)
            lineEnd = m_log.indexOf(u'\n', limit);
        if (lineEnd >= 0)
            end = lineEnd + 1;
    }
    LogText text;
    text.assign(piece + m_log.sliced(start, end - start));
    m_logPosition = end;
    if (atEnd()) {
        if (!m_logNote.isEmpty())
            text.appendLine(m_logNote);
        text.append(QStringLiteral("\n"));
    }
    return withHomeAsTilde(text.text());
}

QString reportText(const WriteReport &report) {
    ReportPieces pieces(report);
    QString text;
    do
        text += pieces.next();
    while (!pieces.atEnd());
    return text;
}

ReportFile::ReportFile(const WriteReport &report, const QString &directory)
    : m_directory(directory), m_pieces(report) {
    if (directory.isEmpty())
        throw ReportError(
            QStringLiteral("No folder for the report: the home directory is not known"), {},
            QStringLiteral("the home directory is not known"));
    makeReportFolder(directory);
    openNewReportFile(m_file, m_directory, report.started);
}

bool ReportFile::writeNextPiece() {
    writeToReportFile(m_file, m_pieces.next().toUtf8());
    if (!m_pieces.atEnd())
        return true;
    m_file.close();
    removeOldReports(m_directory, QFileInfo(m_file).fileName());
    return false;
}

void ReportFile::writeRest() {
    while (writeNextPiece()) {
    }
}

QString saveReport(const WriteReport &report, const QString &directory) {
    ReportFile file(report, directory);
    file.writeRest();
    return file.path();
}

} // namespace pemora
