/*
 * Runs one update as a chain of callbacks on the Qt event loop: each step prints its text, then
 * hands the next step to a signal, a timer or the Enter key. With a port given the chain starts at
 * the write question; otherwise ports are listed before and after the device is plugged in, and a
 * new name becomes m_port. The write runs as a detached coroutine that reports back through
 * showProgress and conclude. Signals arrive in interrupt, which decides from m_writing, the
 * writer's outcome and m_progress whether to stop. The ways out meet in finish, which emits done.
 */
#include "updaterun.h"

#include "common/console.h"
#include "common/tasks.h"
#include "common/userfolders.h"
#include "exitstatus.h"
#include "givenport.h"
#include "payload/versioncheck.h"
#include "report/filereport.h"
#include "wizard/wizardtexts.h"
#include "wizard/writeverdict.h"

#include <csignal>
#include <unistd.h>

namespace pemora::cli {

namespace {

QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A port this user may not open gets the terminal's hint: the password, when it could be asked,
// was asked already, so the lasting way is what is left to say.
QString terminalHint(const WriteOutcome &outcome, const WriteVerdict &verdict) {
    // An empty portGroup passes too, so the group hint still appears when no group was reported; a
    // named group must also be grantable.
    const bool groupHelps = outcome.avrdude.cause == FailureCause::PortPermissionDenied &&
                            (outcome.portGroup.isEmpty() || outcome.portGrantable);
    return groupHelps ? texts::cliPermissionHint.arg(groupToJoin(outcome.portGroup)) : verdict.hint;
}

// Success is tested first, and the cause is read only for an avrdude that exited. The switch has
// no default, so a compiler can warn when a new cause is left unmapped.
int exitStatusFor(const WriteOutcome &outcome, const WriteVerdict &verdict) {
    if (verdict.succeeded)
        return Written;
    if (outcome.ending != WriteOutcome::Ending::AvrdudeExited)
        return WriteFailed;
    switch (outcome.avrdude.cause) {
    case FailureCause::PortPermissionDenied:
    case FailureCause::PortBusy:
        return PortUnusable;
    case FailureCause::PortMissing:
        return NoDevice;
    case FailureCause::None:
    case FailureCause::VerificationMismatch:
        break;
    }
    return WriteFailed;
}

} // namespace

UpdateRun::UpdateRun(Options options, TerminalOut &out, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_out(out),
      m_search([] { return listPortNames(); }, [this] { takeNewPort(); }) {
    m_writer.setNoPortLogLine(texts::noPortLog);
    // A terminal sends Ctrl-C to its whole foreground process group. In a group of its own avrdude
    // does not receive it, and interrupt() can let the write go on.
    m_writer.setAvrdudeInOwnProcessGroup(true);
    // pkexec's text agent asks on the controlling terminal, where the user looks; without one
    // only a desktop's agent can answer.
    if (::isatty(STDIN_FILENO))
        m_writer.portAccessPrograms().agent = AuthenticationAgent::TerminalToo;
    connect(&m_writer, &FirmwareWriter::progressed, this, &UpdateRun::showProgress);
    connect(&m_writer, &FirmwareWriter::askingForPortAccess, this, [this] {
        m_out.endProgress();
        m_out.line(m_writer.portAccessPrograms().agent == AuthenticationAgent::TerminalToo
                       ? texts::cliPasswordPrompt
                       : texts::authenticationDialogMessage);
    });
    connect(&m_writer, &FirmwareWriter::finished, this, &UpdateRun::conclude);

    connect(&m_search, &DevicePortSearch::found, this, [this] {
        // The time limit covers the search only; left running, it could end the run while the
        // write question waits. The handler dereferences m_port, so takeNewPort must have set it
        // by now.
        m_searchTimeout.stop();
        m_out.line(texts::deviceFound);
        m_out.line(texts::cliDevicePort.arg(*m_port));
        confirmWrite();
    });
    // Giving up does not end the run: the time limit, if there is one, keeps counting and a device
    // found later still goes on to the write.
    connect(&m_search, &DevicePortSearch::gaveUp, this, [this] {
        m_out.line(texts::deviceNotFound);
        m_out.line(texts::cliKeepWatching);
    });
    connect(&m_search, &DevicePortSearch::failed, this, [this](std::exception_ptr error) {
        m_out.line(texts::portNoticeOpening + texts::listingFailedNotice.arg(errorText(error)));
        finish(NoDevice);
    });
    m_searchTimeout.setSingleShot(true);
    connect(&m_searchTimeout, &QTimer::timeout, this, [this] {
        m_search.stop();
        // Counted in seconds as a double, so that a fraction survives: 2500 ms is shown as 2.5.
        m_out.line(texts::cliSearchTimedOut.arg(
            std::chrono::duration<double>(m_searchTimeout.intervalAsDuration()).count()));
        finish(NoDevice);
    });

    connect(&m_interrupts, &InterruptSignals::interrupted, this, &UpdateRun::interrupt);
    // Without further input no question can be answered, so the run ends here instead of waiting
    // forever.
    connect(&m_enter, &EnterKey::ended, this, [this] {
        m_out.line(texts::cliInputEnded);
        finish(UsageError);
    });
}

void UpdateRun::start() {
    // Armed before anything else, so that a signal during the first steps already goes through
    // interrupt().
    m_interrupts.arm();
    if (isUnsupportedFirmwareVersion()) {
        m_out.line(texts::unsupportedVersionTitle + texts::applicationEnds);
        finish(WriteFailed);
        return;
    }
    // Staging runs on while the user prepares the device; the write waits for it.
    startDetached([staging = &m_staging] { return staging->stageFiles(); });
    if (m_options.port)
        useGivenPort(*m_options.port);
    else
        prepare();
}

// With --yes the question is not even printed and next runs at once, inside this call; otherwise
// this returns immediately and next runs from the event loop.
template <typename Next> void UpdateRun::afterEnter(const QString &question, Next next) {
    if (m_options.yes) {
        next();
        return;
    }
    m_out.line(question);
    // Single shot, because the same m_enter serves each question: a lasting connection would run
    // an earlier step again at the next press.
    connect(&m_enter, &EnterKey::pressed, this, next, Qt::SingleShotConnection);
    m_enter.await();
}

void UpdateRun::prepare() {
    m_out.line(texts::preparationTitle);
    m_out.line(texts::switchOnInstruction);
    m_out.line(texts::plugIntoComputerInstruction);
    afterEnter(texts::cliPreparedPrompt, [this] { takePortsBefore(); });
}

// The list must be taken before the device is plugged in, since a port counts as new only by its
// absence from it. The lambda keeps its own copy, as it may run after this function has returned.
void UpdateRun::takePortsBefore() {
    QStringList before;
    try {
        before = listPortNames();
    } catch (...) {
        m_out.line(texts::portNoticeOpening +
                   texts::listingFailedNotice.arg(errorText(std::current_exception())));
        finish(NoDevice);
        return;
    }
    m_out.line(texts::cliPortsBefore.arg(before.isEmpty() ? texts::cliNoPorts
                                                          : before.join(QStringLiteral(", "))));
    m_out.line(texts::connectionTitle);
    m_out.line(texts::plugIntoDeviceInstruction);
    afterEnter(texts::cliConnectedPrompt, [this, before] {
        m_out.line(texts::lookingForDevice);
        m_search.start(before);
        if (m_options.timeout)
            m_searchTimeout.start(*m_options.timeout);
    });
}

void UpdateRun::takeNewPort() {
    // As on the detection page: every new name is probed in turn, and the last one stays.
    for (const QString &name : m_search.present()) {
        if (m_search.before().contains(name))
            continue;
        // With ttyUSB0 before and ttyUSB0, ttyUSB1, ttyUSB2 present, both new names are probed and
        // m_port ends as ttyUSB2. The name is stored ahead of the probe, so it stays set even if
        // probing throws.
        m_port = name;
        m_portIdentity = probePort(name);
    }
    debugLine(QStringLiteral("Find device ") + m_port.value_or(QString()));
}

// A missing port counts as no device, a path that is no terminal device as a usage error. Only a
// failed probe lets the run continue, with m_portIdentity left as it was.
void UpdateRun::useGivenPort(const QString &path) {
    switch (judgeGivenPort(path)) {
    case GivenPort::Missing:
        m_out.line(texts::cliPortMissing.arg(path));
        finish(NoDevice);
        return;
    case GivenPort::NotTerminalDevice:
        m_out.line(texts::cliPortNotSerial.arg(path));
        finish(UsageError);
        return;
    case GivenPort::TerminalDevice:
        break;
    }
    m_port = path;
    try {
        m_portIdentity = probePort(path);
    } catch (...) {
        // The identity only helps the report; avrdude will say what is wrong with the port.
        debugLine(QStringLiteral("No identity for the port %1: %2")
                      .arg(path, errorText(std::current_exception())));
    }
    m_out.line(texts::cliDevicePort.arg(path));
    confirmWrite();
}

void UpdateRun::confirmWrite() {
    afterEnter(texts::cliStartPrompt, [this] { write(); });
}

void UpdateRun::write() {
    // Set before the coroutine starts, because that runs at once up to its first suspension, and
    // conclude must be the one to clear the flag.
    m_writing = true;
    m_out.line(texts::writingTitle);
    // The writer guards itself against going first.
    startDetached([writer = &m_writer, port = m_port] { return writer->write(port); });
}

void UpdateRun::showProgress(const AvrdudeProgress &progress) {
    // Taken in verbose mode too, though the lines go unused there: interrupt() relies on
    // m_progress to know whether the flash is being written.
    const QStringList lines = m_progress.take(progress);
    if (m_options.verbose) {
        m_out.raw(progress.text);
        return;
    }
    for (const QString &line : lines)
        m_out.progress(line);
}

void UpdateRun::conclude(const WriteOutcome &outcome) {
    m_out.endProgress();
    m_writing = false;
    const std::optional<WriteVerdict> verdict = verdictFor(outcome);
    ReportedEnding ending;
    // Stays Interrupted when there is no verdict; a verdict replaces it with its own status.
    int status = Interrupted;
    // A write stopped from here has no verdict; how it was left tells its ending.
    if (verdict) {
        ending = {verdict->title, verdict->message, terminalHint(outcome, *verdict), verdict->note};
        status = exitStatusFor(outcome, *verdict);
        // The write told the other endings itself.
        if (outcome.ending == WriteOutcome::Ending::AvrdudeExited)
            debugLine(verdict->note);
    } else {
        ending = endingOf(m_interruption.value_or(WriteInterruption{}));
    }
    m_out.line(ending.title);
    m_out.line(ending.message);
    if (!ending.hint.isEmpty())
        m_out.line(ending.hint);
    const FiledReport report = fileReport(outcome, m_portIdentity, ending);
    m_out.line(report.failure.isEmpty() ? texts::reportLine.arg(withHomeAsTilde(report.path))
                                        : reportNotSavedLine(report.folderTried, report.failure));
    finish(status);
}

// The order of the checks matters: no write running, outcome settled, flash not yet touched, and
// only then the rules for a write in progress.
void UpdateRun::interrupt(int signalNumber) {
    const QString name = InterruptSignals::signalName(signalNumber);
    if (signalNumber == SIGINT)
        m_out.eraseEchoedInterrupt();
    if (!m_writing) {
        m_out.endProgress();
        m_out.line(texts::cliStoppedBeforeWriting.arg(name));
        finish(Interrupted);
        return;
    }
    if (m_writer.outcomeSettled()) {
        debugLine(settledWriteNote({WriteInterruption::Way::Signal, name}));
        m_writer.stop();
        return;
    }
    if (!m_progress.writingBegun()) {
        leaveWrite({WriteInterruption::Way::Signal, name, false});
        return;
    }
    if (signalNumber != SIGINT) {
        debugLine(name + QStringLiteral(" received during the write; the write goes on."));
        m_out.line(texts::cliSignalDuringWrite.arg(name));
        return;
    }
    // The timer is invalid until a first Ctrl-C has warned. A second one 2999 ms later stops
    // avrdude; at 3000 ms it only warns again and starts a new grace period.
    if (m_sinceWarning.isValid() && m_sinceWarning.elapsed() < secondInterruptGrace.count()) {
        leaveWrite({WriteInterruption::Way::Signal, name, true,
                    m_progress.phase() == WriteProgress::Phase::Verifying});
        return;
    }
    m_sinceWarning.start();
    m_out.line(texts::cliWriteWillFinish);
}

// Does not finish the run itself; conclude does, once the writer reports its end. Only the first
// interruption is kept for the ending, while a repeated signal asks the writer to stop again.
void UpdateRun::leaveWrite(const WriteInterruption &interruption) {
    if (!m_interruption) {
        m_interruption = interruption;
        debugLine(endingOf(interruption).note);
    }
    if (!m_writer.stop())
        debugLine(QStringLiteral("avrdude has not ended yet; the write ends once it has."));
}

// Whatever could still call back into the run is stopped before done is emitted, so that no late
// key press, port or timeout ends it a second time.
void UpdateRun::finish(int exitStatus) {
    m_enter.stopWaiting();
    m_search.stop();
    m_searchTimeout.stop();
    m_interrupts.disarm();
    // The last line has told how the run ended, and the exit status is that line's: a signal
    // from now on, one already on its way included, ends nothing it could still change.
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signalNumber, SIG_IGN);
    Q_EMIT done(exitStatus);
}

} // namespace pemora::cli
