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
#include "system/sleepinhibitor.h"
#include "writewatchdog.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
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

// avrdude is staged without the permission to run: it is made runnable by a direct change of its
// mode, checked, so that a failure ends the write with its cause rather than leaving avrdude to
// fail for it later.
void makeAvrdudeRunnable() {
    QFile avrdude(workDirectory() + QStringLiteral("avrdude/avrdude"));
    if (!avrdude.setPermissions(avrdude.permissions() | QFileDevice::ExeOwner |
                                QFileDevice::ExeUser))
        throw Error(QStringLiteral("avrdude could not be made runnable (%1): %2")
                        .arg(avrdude.fileName(), avrdude.errorString()));
}

} // namespace

FirmwareWriter::FirmwareWriter(Staging &staging, QObject *parent)
    : QObject(parent), m_staging(staging), m_sleepInhibitor(std::make_shared<SleepInhibitor>()) {
    m_verifiedExit.setSingleShot(true);
    m_verifiedExit.setInterval(verifiedExitBound);
    connect(&m_verifiedExit, &QTimer::timeout, this, [this] {
        debugLine(QStringLiteral("avrdude has not exited %1 s after verifying the flash; it is "
                                 "ended.")
                      .arg(double(verifiedExitBound.count()) / 1000.0));
        stopFor(WriteOutcome::Ending::Stopped);
    });
}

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
    if (m_stage == Stage::GivingBack)
        return true;
    if (m_stage == Stage::VerifiedAndExiting) {
        debugLine(QStringLiteral("avrdude has verified the flash; the write ends as it says once "
                                 "it has exited."));
        if (!m_verifiedExit.isActive())
            m_verifiedExit.start();
        return false;
    }
    if (m_stop)
        return stopFor(WriteOutcome::Ending::Stopped);
    if (m_stage == Stage::Ended)
        return true;
    // Nothing has been written: a dialog still waiting for the password has no write to serve
    // any more.
    endPortAccess();
    WriteOutcome outcome;
    outcome.ending = WriteOutcome::Ending::Stopped;
    finish(outcome);
    return true;
}

bool FirmwareWriter::goesOn(const QPointer<FirmwareWriter> &writer, quint64 write) {
    return writer && writer->inProgress() && writer->m_write == write;
}

void FirmwareWriter::finish(WriteOutcome outcome) {
    if (m_stage == Stage::Ended)
        return;
    m_stage = Stage::Ended;
    m_verifiedExit.stop();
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
    // A write left behind by a stop may still be on its way out; it goes no further.
    m_stage = Stage::Staging;
    m_verifiedExit.stop();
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
    // The writer may have gone, or the write have been ended by a stop, while it gave the port
    // back.
    if (goesOn(self, write))
        finish(outcome);
    co_return outcome;
}

QCoro::Task<> FirmwareWriter::enter(Stage stage, quint64 write) {
    const QPointer<FirmwareWriter> self(this);
    m_stage = stage;
    co_await holdAt(stage);
    throwUnless(goesOn(self, write));
}

QCoro::Task<> FirmwareWriter::holdAt(Stage stage) {
    if (!m_hold)
        co_return;
    // A copy: the writer, and the hold with it, may go while the write is held.
    const Hold hold = m_hold;
    co_await hold(stage);
}

QCoro::Task<WriteOutcome> FirmwareWriter::writeFirmware(std::optional<QString> port,
                                                        quint64 write) {
    const QPointer<FirmwareWriter> self(this);
    co_await enter(Stage::Staging, write);
    // Staging writes the very files decrypted and run here.
    co_await m_staging.settled();
    throwUnless(goesOn(self, write));
    if (currentWorkDirectory().noPlaceAllowsPrograms)
        co_return endWithoutPlaceToRunPrograms();
    const QString firmwareFile = clearName(firmwareAssetName, QStringLiteral(".hex"));
    co_await enter(Stage::Decrypting, write);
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
    co_await enter(Stage::AskingForAccess, write);
    // Held from before avrdude is made runnable until it has ended; should the writer go, its end
    // ends the access without waiting.
    const std::shared_ptr<PortAccessGrant> access =
        co_await askForPortAccessWhenDenied(port, write);
    throwUnless(goesOn(self, write));
    WriteOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await runAvrdudeOnPort(port, firmwareFile, write);
    } catch (const WriterGone &) {
        throw;
    } catch (...) {
        // An early end too waits for the port to be back: nothing may run once the write has
        // ended.
        failure = std::current_exception();
    }
    co_await giveBack(access, port, write);
    if (failure)
        std::rethrow_exception(failure);
    co_return outcome;
}

QCoro::Task<> FirmwareWriter::giveBack(std::shared_ptr<PortAccessGrant> access, QString port,
                                       quint64 write) {
    const QPointer<FirmwareWriter> self(this);
    if (goesOn(self, write)) {
        m_stage = Stage::GivingBack;
        co_await holdAt(Stage::GivingBack);
    }
    if (!access || !access->granted())
        co_return;
    // The line needs nothing of the writer, which may be gone by then.
    const QString failure = co_await access->giveBack(giveBackBound);
    debugLine(
        failure.isEmpty()
            ? QStringLiteral("Access to %1 was given back.").arg(port)
            : QStringLiteral("Access to %1 may not have been given back: %2.").arg(port, failure));
}

QCoro::Task<WriteOutcome>
FirmwareWriter::runAvrdudeOnPort(const QString &port, const QString &firmwareFile, quint64 write) {
    const QPointer<FirmwareWriter> self(this);
    m_stage = Stage::RunningAvrdude;
    makeAvrdudeRunnable();
    // Held until avrdude has ended, however the write ends.
    const std::shared_ptr<SleepInhibitor> inhibitor = m_sleepInhibitor;
    const QDBusUnixFileDescriptor awake = co_await inhibitor->hold();
    throwUnless(goesOn(self, write));

    WriteWatchdog watchdog(port, m_silenceBound);
    connect(&watchdog, &WriteWatchdog::tripped, this, &FirmwareWriter::stopFor);
    AvrdudeSession session(workDirectory() + QStringLiteral("avrdude/"));
    if (m_avrdudeInOwnProcessGroup)
        session.setOwnProcessGroup();
    // avrdude's verdict is read from its own output alone, not from the lines before it.
    const qsizetype avrdudeOutputStart = m_log.text().size();
    connect(&session, &AvrdudeSession::progressed, this,
            [this, &watchdog, avrdudeOutputStart](const AvrdudeProgress &progress) {
                watchdog.feed();
                takeProgress(progress, avrdudeOutputStart);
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
    QCoro::Task<int> run = session.run(words);
    co_await holdAt(Stage::RunningAvrdude);
    // Awaited whatever happened meanwhile: the run uses the session, which ends with this frame.
    const int exitStatus = co_await std::move(run);
    throwIfGone(self);
    setStopper({});
    if (m_stage == Stage::VerifiedAndExiting) {
        co_await holdAt(Stage::VerifiedAndExiting);
        throwIfGone(self);
    }
    m_verifiedExit.stop();
    co_return concludeRun(
        {exitStatus, m_stoppedFor, m_log.text().mid(avrdudeOutputStart), watchdog.portVanished()},
        port, words);
}

void FirmwareWriter::takeProgress(const AvrdudeProgress &progress, qsizetype avrdudeOutputStart) {
    // The phrase may come split across two chunks: it is looked for from a little before this one.
    constexpr qsizetype phraseRoom = 64;
    const qsizetype from = std::max(avrdudeOutputStart, m_log.text().size() - phraseRoom);
    m_log.append(progress.text);
    if (m_stage == Stage::RunningAvrdude &&
        reportsFlashVerified(QStringView(m_log.text()).mid(from))) {
        m_stage = Stage::VerifiedAndExiting;
        debugLine(QStringLiteral("avrdude has verified the flash: the write can no longer be "
                                 "interrupted."));
    }
    Q_EMIT progressed(progress);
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
