#pragma once

#include "avrdude/avrdudeoutput.h"
#include "common/logtext.h"
#include "device/portaccessgrant.h"
#include "writejudgement.h"
#include "writeoutcome.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pemora {

class SleepInhibitor;
class Staging;

// One write of the firmware into the device at a time, from the decryption to the verdict: it
// waits for staging, decrypts the avrdude configuration and the firmware image, makes the staged
// avrdude runnable and runs it on the device's port. It reports what it learns as data, through
// signals, and ends with a WriteOutcome that holds everything a report needs; the wizard turns
// that into words. It owns the write's log (avrdude's error output and how the write ended), keeps
// the machine awake while avrdude runs, and can stop avrdude within a bound.
//
// A write goes through the stages below in their order and ends exactly once: every road (its own
// end, a stop, an early end) goes through one guarded finish, and none after the writer is gone.
//
// While avrdude runs, a WriteWatchdog watches for a device that leaves avrdude waiting for ever
// (its port gone, or silence); it stops avrdude and ends the write with an ending of its own.
//
// When this user may not open the port, the write asks for it through the authentication dialog
// and holds the access until avrdude has ended, then gives it back (PortAccessGrant); the give-back
// belongs to the write, which ends once the port is back or the bound has passed.
//
// A write stopped before its avrdude has started ends at once, as stopped: it has touched nothing
// of the device, and what it still waits for (the authentication dialog, say) may take as long as
// the user likes, so a request still waiting is ended. Its remaining steps then do nothing. Once
// avrdude has said that the flash is verified, the write can no longer be interrupted: a stop
// waits a short bound for avrdude to exit, and the verdict is avrdude's. A stop after avrdude has
// ended changes nothing. Should the writer go first, the write in progress stops its avrdude, ends
// a request or an access it holds, and ends at its next step without touching the writer again.
class FirmwareWriter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    // How long avrdude may write nothing before the device is taken for silent. A working write
    // on the simulated device is never quiet for longer than about 1.1 s (at start-up, while
    // avrdude opens the port and resets the board), and avrdude itself says something at least
    // every 5.5 s while it tries to reach a device; this is well above both.
    static constexpr std::chrono::milliseconds defaultSilenceBound{30000};
    // How long a stop waits for an avrdude that has verified the flash to exit by itself before
    // it is ended: it has nothing left to do but say so.
    static constexpr std::chrono::milliseconds verifiedExitBound{2000};

    // Where a write is. Each stage but the last is a wait of its own.
    enum class Stage {
        // No write is under way: none has started, or the last one has ended.
        Ended,
        Staging,
        Decrypting,
        // The write finds out whether this user may open the port, and asks for it when not.
        AskingForAccess,
        // avrdude is made runnable, the machine kept awake, and avrdude runs.
        RunningAvrdude,
        // avrdude has said that the flash is verified and has yet to exit, or the write has yet
        // to take its exit in.
        VerifiedAndExiting,
        // avrdude has ended; the access to the port, if one was granted, is given back.
        GivingBack,
    };
    Q_ENUM(Stage)

    // A test's hold on the write: awaited as the write enters each stage (for RunningAvrdude,
    // once avrdude has started; for VerifiedAndExiting, once avrdude has exited), so that a test
    // can act while the write is there.
    using Hold = std::function<QCoro::Task<>(Stage stage)>;

    explicit FirmwareWriter(Staging &staging, QObject *parent = nullptr);
    ~FirmwareWriter() override;

    // Starts a write at once: the log of the last write is cleared before the first wait.
    // Completes with how it ended, which finished() reports too; it throws nothing that it can
    // report that way.
    QCoro::Task<WriteOutcome> write(std::optional<QString> port);

    // Whether avrdude runs right now.
    bool running() const { return bool(m_stop); }
    // Whether a write is under way: from started() to finished().
    bool inProgress() const { return m_stage != Stage::Ended; }
    Stage stage() const { return m_stage; }
    // Whether the write's verdict is avrdude's whatever comes now: avrdude has verified the flash
    // or has ended, and the write only waits for avrdude's exit or the port's give-back.
    bool outcomeSettled() const {
        return m_stage == Stage::VerifiedAndExiting || m_stage == Stage::GivingBack;
    }

    // Asks the running avrdude to end, kills it when it does not within a bound, and returns
    // whether it has ended; the write then ends as stopped once it has seen avrdude end. A write
    // that has not started avrdude yet ends as stopped at once. Once the outcome is settled, the
    // write ends as avrdude says: a stop waits up to verifiedExitBound for an avrdude that has
    // verified the flash, and changes nothing once avrdude has ended. Nothing to do, and true,
    // when no write is under way.
    bool stop();

    // Tests hold the write at a stage with it; an empty callable holds nothing.
    void setHold(Hold hold) { m_hold = std::move(hold); }

    // Tests shorten the silence bound rather than wait out the real one; it counts from the
    // next write on.
    void setSilenceBound(std::chrono::milliseconds bound) { m_silenceBound = bound; }
    std::chrono::milliseconds silenceBound() const { return m_silenceBound; }

    // The line the log gets when there was no port to write to: the front end's own words.
    void setNoPortLogLine(const QString &line) { m_noPortLogLine = line; }

    // Runs avrdude in a process group of its own from the next write on, for a front end in a
    // terminal that handles Ctrl-C itself; the window's avrdude stays in the window's group.
    void setAvrdudeInOwnProcessGroup(bool own) { m_avrdudeInOwnProcessGroup = own; }

    // How to stop the avrdude that runs: registered by the write for exactly as long as avrdude
    // runs; an empty callable ends the registration. Tests stand in for an avrdude with it.
    void setStopper(std::function<bool()> stop);

    // The log of the write under way or the last one, as it grows.
    const LogText &log() const { return m_log; }

    // What keeps the machine awake while avrdude writes. Replaceable, so that tests can point it at
    // a login manager of their own.
    void setSleepInhibitor(std::unique_ptr<SleepInhibitor> inhibitor);

    // What the write runs to ask for a port this user may not open. Tests and a front end without
    // a desktop point it elsewhere.
    PortAccessPrograms &portAccessPrograms() { return m_portAccessPrograms; }

Q_SIGNALS:
    // A write begins; the log is empty again, and the write is in progress.
    void started();
    // A chunk of avrdude's error output, already in the log.
    void progressed(const pemora::AvrdudeProgress &progress);
    // The write asks for access to the port: an authentication dialog waits for the password.
    void askingForPortAccess();
    // The dialog has been answered, or the request has ended without one.
    void portAccessAnswered();
    // The write has ended; it is no longer in progress.
    void finished(const pemora::WriteOutcome &outcome);
    void runningChanged(bool running);

private:
    // The write proper; throws what ends it early.
    QCoro::Task<WriteOutcome> writeFirmware(std::optional<QString> port, quint64 write);
    // Runs avrdude on the port with the access it needs for as long as it runs.
    QCoro::Task<WriteOutcome> runAvrdude(QString port, QString firmwareFile, quint64 write);
    QCoro::Task<WriteOutcome> runAvrdudeOnPort(const QString &port, const QString &firmwareFile,
                                               quint64 write);
    // Gives the access back, if it was granted, for as long as the bound allows.
    QCoro::Task<> giveBack(std::shared_ptr<PortAccessGrant> access, QString port, quint64 write);
    // Enters the stage and holds there when a test asks to; throws unless the write goes on.
    QCoro::Task<> enter(Stage stage, quint64 write);
    QCoro::Task<> holdAt(Stage stage);
    void takeProgress(const AvrdudeProgress &progress, qsizetype avrdudeOutputStart);
    // Turns avrdude's run into the write's outcome, with its note and return code in the log.
    WriteOutcome concludeRun(const AvrdudeRun &run, const QString &port, const QStringList &words);
    // Asks for access when this user may not open the port and the helper would grant it, so
    // that the desktop's dialog can spare a new login; whatever the answer, the write goes on.
    // The access, when asked for, lasts until the returned object ends.
    QCoro::Task<std::shared_ptr<PortAccessGrant>> askForPortAccessWhenDenied(QString port,
                                                                             quint64 write);
    // Ends a request for access still waiting, or an access held.
    void endPortAccess();
    // Notes the line in the log and on the console.
    void noteAccess(const QString &line);
    // Whether the steps of that write go on: the writer is still there and the write has not
    // ended without them.
    static bool goesOn(const QPointer<FirmwareWriter> &writer, quint64 write);
    // Ends the write in progress with that outcome, completed with what the write knows; nothing
    // once it has ended.
    void finish(WriteOutcome outcome);
    WriteOutcome endEarly(const QString &reason);
    WriteOutcome endWithoutPort();
    WriteOutcome endWithoutPlaceToRunPrograms();
    // Stops avrdude for that reason; the first reason given is how the write ends.
    bool stopFor(WriteOutcome::Ending reason);

    Staging &m_staging;
    LogText m_log;
    QString m_noPortLogLine;
    std::function<bool()> m_stop;
    // The number of the latest write, and where it is: steps of an earlier write, or of one that
    // has ended, go no further.
    quint64 m_write = 0;
    Stage m_stage = Stage::Ended;
    Hold m_hold;
    // Started by a stop while avrdude, having verified the flash, is still to exit.
    QTimer m_verifiedExit;
    // What the write under way knows of itself, for its outcome.
    std::optional<QString> m_port;
    QDateTime m_started;
    QStringList m_avrdudeWords;
    // Why avrdude was stopped in this write; none while it is left to end on its own.
    std::optional<WriteOutcome::Ending> m_stoppedFor;
    std::chrono::milliseconds m_silenceBound = defaultSilenceBound;
    bool m_avrdudeInOwnProcessGroup = false;
    // Shared, so that a write waiting for the login manager keeps it even when the writer goes
    // meanwhile.
    std::shared_ptr<SleepInhibitor> m_sleepInhibitor;
    PortAccessPrograms m_portAccessPrograms = PortAccessPrograms::installed();
    // The access of the write in progress, asked for or held; ended with the writer, so that
    // neither a dialog nor a grant outlives the program's window.
    std::weak_ptr<PortAccessGrant> m_portAccess;
};

} // namespace pemora
