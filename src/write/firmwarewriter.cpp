#include "firmwarewriter.h"

#include "avrdude/avrdudecommand.h"
#include "avrdudesession.h"
#include "common/console.h"
#include "common/error.h"
#include "common/sharedvariables.h"
#include "common/userfolders.h"
#include "device/portgroup.h"
#include "payload/assetnames.h"
#include "payload/decryptfile.h"
#include "payload/staging.h"
#include "payload/workdirectory.h"
#include "system/shellprocess.h"
#include "system/sleepinhibitor.h"
#include "writewatchdog.h"

#include <QPointer>
#include <QScopeGuard>
#include <exception>

namespace pemora {

namespace {

// Thrown when the writer went away during the write, or the write ended without the step that
// throws it: nothing is left to report to.
struct WriterGone {};

void throwIfGone(const QPointer<FirmwareWriter> &writer) {
    if (!writer)
        throw WriterGone{};
}

void throwUnless(bool goesOn) {
    if (!goesOn)
        throw WriterGone{};
}

// The clear file decrypted from an asset: its name with ".enc" replaced.
QString clearName(const QString &assetName, const QString &extension) {
    QString name = assetName;
    name.replace(QStringLiteral(".enc"), extension);
    return name;
}

// How long the helper may take to give the port back once the write is over.
constexpr std::chrono::milliseconds giveBackBound{5000};

// pkexec's and the helper's words, which may take several lines, on the one line of an account.
QString oneLine(const QString &message) {
    return QString(message).replace(u'\n', QStringLiteral(" / "));
}

// The account of asking for access to the port, for the console and the log.
QString portAccessLine(const QString &port, const PortAccessResult &result) {
    const QString message = oneLine(result.message);
    switch (result.answer) {
    case PortAccessAnswer::Granted:
        return QStringLiteral("Access to %1 was granted through pkexec for this write.").arg(port);
    case PortAccessAnswer::Cancelled:
        return QStringLiteral("Access to %1 was not granted: the authentication dialog was "
                              "dismissed (pkexec: %2). Writing without it.")
            .arg(port, message);
    case PortAccessAnswer::NotAuthorized:
        return QStringLiteral("Access to %1 was not granted: no authentication agent answered or "
                              "the authorization was refused (pkexec: %2). Writing without it.")
            .arg(port, message);
    case PortAccessAnswer::PkexecMissing:
        return QStringLiteral("Access to %1 was not asked for: pkexec is not installed (%2). "
                              "Writing without it.")
            .arg(port, message);
    case PortAccessAnswer::HelperRefused:
        return QStringLiteral("Access to %1 was refused with status %2 (%3). Writing without it.")
            .arg(port, QString::number(result.exitStatus), message);
    }
    return {};
}

} // namespace

FirmwareWriter::FirmwareWriter(Staging &staging, QObject *parent)
    : QObject(parent), m_staging(staging), m_sleepInhibitor(std::make_shared<SleepInhibitor>()) {}

FirmwareWriter::~FirmwareWriter() {
    // avrdude must not outlive the writer, nor a dialog or a grant; the write then ends without
    // them, and tells nobody.
    stopFor(WriteOutcome::Ending::Stopped);
    endPortAccess();
}

void FirmwareWriter::endPortAccess() {
    if (const std::shared_ptr<PortAccessGrant> access = m_portAccess.lock())
        access->end();
}

bool FirmwareWriter::stop() {
    if (m_stop)
        return stopFor(WriteOutcome::Ending::Stopped);
    if (m_inProgress) {
        // Nothing has been written: a dialog still waiting for the password has no write to
        // serve any more.
        endPortAccess();
        WriteOutcome outcome;
        outcome.ending = WriteOutcome::Ending::Stopped;
        finish(outcome);
    }
    return true;
}

bool FirmwareWriter::goesOn(const QPointer<FirmwareWriter> &writer, quint64 write) {
    return writer && writer->m_inProgress && writer->m_write == write;
}

void FirmwareWriter::finish(WriteOutcome outcome) {
    m_inProgress = false;
    outcome.port = m_port;
    outcome.started = m_started;
    outcome.ended = QDateTime::currentDateTime();
    if (outcome.avrdudeWords.isEmpty())
        outcome.avrdudeWords = m_avrdudeWords;
    outcome.log = m_log.text();
    Q_EMIT finished(outcome);
}

bool FirmwareWriter::stopFor(WriteOutcome::Ending reason) {
    if (!m_stop)
        return true;
    if (!m_stoppedFor)
        m_stoppedFor = reason;
    return m_stop();
}

void FirmwareWriter::setSleepInhibitor(std::unique_ptr<SleepInhibitor> inhibitor) {
    m_sleepInhibitor = std::move(inhibitor);
}

void FirmwareWriter::setStopper(std::function<bool()> stop) {
    const bool wasRunning = running();
    m_stop = std::move(stop);
    if (running() != wasRunning)
        Q_EMIT runningChanged(running());
}

QCoro::Task<WriteOutcome> FirmwareWriter::write(std::optional<QString> port) {
    const QPointer<FirmwareWriter> self(this);
    const quint64 write = ++m_write;
    m_inProgress = true;
    m_port = port;
    m_started = QDateTime::currentDateTime();
    m_log.clear();
    m_avrdudeWords.clear();
    m_stoppedFor.reset();
    Q_EMIT started();
    WriteOutcome outcome;
    try {
        outcome = co_await writeFirmware(std::move(port), write);
    } catch (const WriterGone &) {
        co_return outcome;
    } catch (const std::exception &error) {
        if (!goesOn(self, write))
            co_return outcome;
        outcome = endEarly(QString::fromUtf8(error.what()));
    }
    finish(outcome);
    co_return outcome;
}

QCoro::Task<WriteOutcome> FirmwareWriter::writeFirmware(std::optional<QString> port,
                                                        quint64 write) {
    const QPointer<FirmwareWriter> self(this);
    // Staging writes the very files decrypted and run here.
    co_await m_staging.settled();
    throwUnless(goesOn(self, write));
    if (currentWorkDirectory().noPlaceAllowsPrograms)
        co_return endWithoutPlaceToRunPrograms();
    const QString firmwareFile = clearName(firmwareAssetName, QStringLiteral(".hex"));
    co_await decryptFile(QStringLiteral("avrdude/") + avrdudeConfAssetName,
                         QStringLiteral("avrdude/avrdude.conf"));
    throwUnless(goesOn(self, write));
    co_await decryptFile(QStringLiteral("avrdude/") + firmwareAssetName,
                         QStringLiteral("avrdude/") + firmwareFile);
    throwUnless(goesOn(self, write));
    debugLine(QStringLiteral("Uploading firmware."));

    if (!port)
        co_return endWithoutPort();
    co_return co_await runAvrdude(*port, firmwareFile, write);
}

QCoro::Task<WriteOutcome> FirmwareWriter::runAvrdude(QString port, QString firmwareFile,
                                                     quint64 write) {
    const QPointer<FirmwareWriter> self(this);
    // Held from before avrdude is made runnable until it has ended; should the write end early,
    // its end ends the access without waiting.
    const std::shared_ptr<PortAccessGrant> access =
        co_await askForPortAccessWhenDenied(port, write);
    throwUnless(goesOn(self, write));
    const WriteOutcome outcome = co_await runAvrdudeOnPort(port, firmwareFile, write);
    if (access && access->granted()) {
        // The line needs nothing of the writer, which may be gone by then.
        const QString failure = co_await access->giveBack(giveBackBound);
        debugLine(failure.isEmpty()
                      ? QStringLiteral("Access to %1 was given back.").arg(port)
                      : QStringLiteral("Access to %1 may not have been given back: %2.")
                            .arg(port, failure));
    }
    co_return outcome;
}

QCoro::Task<WriteOutcome>
FirmwareWriter::runAvrdudeOnPort(const QString &port, const QString &firmwareFile, quint64 write) {
    const QPointer<FirmwareWriter> self(this);
    co_await makeAvrdudeRunnable(write);
    // Held until avrdude has ended, however the write ends.
    const std::shared_ptr<SleepInhibitor> inhibitor = m_sleepInhibitor;
    const QDBusUnixFileDescriptor awake = co_await inhibitor->hold();
    throwUnless(goesOn(self, write));

    WriteWatchdog watchdog(port, m_silenceBound);
    connect(&watchdog, &WriteWatchdog::tripped, this, &FirmwareWriter::stopFor);
    AvrdudeSession session(workDirectory() + QStringLiteral("avrdude/"));
    if (m_avrdudeInOwnProcessGroup)
        session.setOwnProcessGroup();
    connect(&session, &AvrdudeSession::progressed, this,
            [this, &watchdog](const AvrdudeProgress &progress) {
                watchdog.feed();
                m_log.append(progress.text);
                Q_EMIT progressed(progress);
            });
    // Registered right before avrdude starts, with no turn of the event loop in between, so that
    // a stop can never come before the process it is meant to end.
    setStopper([&session] { return session.stop(); });
    const auto unregister = qScopeGuard([&self] {
        if (self)
            self->setStopper({});
    });
    // A local copy for the run: the writer may go while avrdude runs.
    const QStringList words = avrdudeCommand(port, firmwareFile);
    m_avrdudeWords = words;
    watchdog.start();
    // avrdude's verdict is read from its own output alone, not from the lines before it.
    const qsizetype avrdudeOutputStart = m_log.text().size();
    const int exitStatus = co_await session.run(words);
    throwIfGone(self);
    co_return concludeRun(
        {exitStatus, m_stoppedFor, m_log.text().mid(avrdudeOutputStart), watchdog.portVanished()},
        port, words);
}

QCoro::Task<> FirmwareWriter::makeAvrdudeRunnable(quint64 write) {
    const QPointer<FirmwareWriter> self(this);
    ShellProcess shell(workDirectory() + QStringLiteral("avrdude/"));
    const QStringList makeRunnable{QStringLiteral("chmod"), QStringLiteral("+x"),
                                   QStringLiteral("./avrdude")};
    try {
        co_await shell.run(makeRunnable);
    } catch (const Error &) {
        // Starting avrdude in the same folder will most likely fail too and say why; should it
        // run after all, its outcome is what counts.
        throwUnless(goesOn(self, write));
        Q_EMIT notRunnable();
    }
    throwUnless(goesOn(self, write));
}

WriteOutcome FirmwareWriter::concludeRun(const AvrdudeRun &run, const QString &port,
                                         const QStringList &words) {
    WriteOutcome outcome = judgeAvrdudeRun(run, port, m_silenceBound);
    outcome.avrdudeWords = words;
    outcome.portGroup = portGroup(port);
    outcome.portGrantable = isGrantablePort(port);
    if (!outcome.note.isEmpty()) {
        debugLine(outcome.note);
        m_log.appendLine(outcome.note);
    }
    m_log.append(QStringLiteral("\nReturn Code:") + QString::number(run.exitStatus));
    return outcome;
}

WriteOutcome FirmwareWriter::endWithoutPort() {
    m_log.appendLine(m_noPortLogLine);
    WriteOutcome outcome;
    outcome.ending = WriteOutcome::Ending::NoPort;
    return outcome;
}

WriteOutcome FirmwareWriter::endWithoutPlaceToRunPrograms() {
    const QString cache = userCacheDirectory();
    WriteOutcome outcome = endEarly(
        QStringLiteral("Neither the temporary directory %1 nor the cache directory %2 allows "
                       "running programs (mounted noexec), so avrdude cannot run.")
            .arg(tempDirPath,
                 cache.isEmpty() ? QStringLiteral("(none: no home directory)") : cache));
    outcome.ending = WriteOutcome::Ending::NoPlaceToRunPrograms;
    return outcome;
}

QCoro::Task<std::shared_ptr<PortAccessGrant>>
FirmwareWriter::askForPortAccessWhenDenied(QString port, quint64 write) {
    if (portPermission(port) != PortPermission::Denied)
        co_return std::shared_ptr<PortAccessGrant>();
    if (!isGrantablePort(port)) {
        noteAccess(QStringLiteral("Access to %1 was not asked for: it is not an ordinary serial "
                                  "port (a login terminal, kept for root, or closed by an "
                                  "administrator), which the helper never grants. Writing "
                                  "without it.")
                       .arg(port));
        co_return std::shared_ptr<PortAccessGrant>();
    }
    const QPointer<FirmwareWriter> self(this);
    const auto access = std::make_shared<PortAccessGrant>(m_portAccessPrograms);
    m_portAccess = access;
    Q_EMIT askingForPortAccess();
    const PortAccessResult result = co_await access->ask(port);
    // Left meanwhile: the access ended with the write; the caller stops at its next step.
    if (!goesOn(self, write)) {
        debugLine(QStringLiteral("Access to %1 was being asked for when the write was left: the "
                                 "request was ended.")
                      .arg(port));
        co_return access;
    }
    Q_EMIT portAccessAnswered();
    noteAccess(portAccessLine(port, result));
    co_return access;
}

void FirmwareWriter::noteAccess(const QString &line) {
    debugLine(line);
    m_log.appendLine(line + u'\n');
}

WriteOutcome FirmwareWriter::endEarly(const QString &reason) {
    WriteOutcome outcome;
    outcome.ending = WriteOutcome::Ending::Early;
    outcome.note = QStringLiteral("The write ended early: ") + reason;
    debugLine(outcome.note);
    m_log.appendLine(reason);
    return outcome;
}

} // namespace pemora
