#pragma once

#include "device/serialports.h"
#include "enterkey.h"
#include "options.h"
#include "payload/staging.h"
#include "system/interruptsignals.h"
#include "terminalout.h"
#include "wizard/deviceportsearch.h"
#include "wizard/writeinterruption.h"
#include "write/firmwarewriter.h"
#include "writeprogress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <optional>

namespace pemora::cli {

// One update from the terminal, from the first instruction to the verdict and its report: the
// window's steps as questions answered with the Enter key (none with --yes), or straight to the
// write on a port given. It ends with done() and the exit status to end the program with.
//
// Signals: before avrdude begins to write the flash, Ctrl-C, SIGTERM and SIGHUP stop at once and
// nothing is written. Once it writes, a first Ctrl-C only warns, as the window's quit question
// does, and a second one within the grace period stops avrdude; SIGTERM and SIGHUP (a closed SSH
// connection) let the write finish, so the device is never left half written by a dropped line.
// Once avrdude has verified the flash, or has ended, no signal changes the verdict; and once the
// verdict's line is printed, the exit status is that verdict's whatever signal comes after.
class UpdateRun : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds secondInterruptGrace{3000};

    UpdateRun(Options options, TerminalOut &out, QObject *parent = nullptr);

    void start();

    // Tests hold its write at a stage through it.
    FirmwareWriter &writer() { return m_writer; }

Q_SIGNALS:
    void done(int exitStatus);

private:
    // The guided run, in the window's order.
    void prepare();
    void takePortsBefore();
    void lookForTheDevice();
    void takeNewPort();
    // The port is known: ask, then write.
    void useGivenPort(const QString &path);
    void confirmWrite();
    void write();
    void showProgress(const AvrdudeProgress &progress);
    void conclude(const WriteOutcome &outcome);

    void interrupt(int signalNumber);
    void leaveWrite(const WriteInterruption &interruption);
    // Asks the question unless --yes, and goes on with next once answered.
    template <typename Next> void afterEnter(const QString &question, Next next);
    void finish(int exitStatus);

    Options m_options;
    TerminalOut &m_out;
    Staging m_staging;
    FirmwareWriter m_writer{m_staging};
    DevicePortSearch m_search;
    InterruptSignals m_interrupts;
    EnterKey m_enter;
    QTimer m_searchTimeout;
    WriteProgress m_progress;
    std::optional<QString> m_port;
    PortIdentity m_portIdentity;
    bool m_writing = false;
    std::optional<WriteInterruption> m_interruption;
    // Since the Ctrl-C that warned, while the write goes on.
    QElapsedTimer m_sinceWarning;
};

} // namespace pemora::cli
