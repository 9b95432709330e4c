/*
 * Runs the simulated device as a child process and gives a test the port path, environment and
 * results it needs. Parent and child share a temporary folder: the simulator receives the paths of
 * its flash image and unplug marker as arguments, and flashImage() and unplugged() later look for
 * those same files. The delays travel as arguments too, so they have to be set before start(), and
 * portPath() is empty until start() has succeeded.
 */
#include "simdevice.h"

#include <QDeadlineTimer>
#include <QFile>

namespace pemora::sim {

namespace {

const QString flashFileName = QStringLiteral("flash.bin");
const QString unplugMarkerName = QStringLiteral("unplugged");

} // namespace

SimDevice::SimDevice(Mode mode, int unplugAfterPages)
    : m_mode(mode), m_unplugAfterPages(unplugAfterPages) {}

SimDevice::~SimDevice() {
    // Waiting after the kill makes sure the process is gone before the members are destroyed and
    // the temporary folder is removed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool SimDevice::start(int timeoutMs) {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return false;
    }
    m_process.setProgram(QStringLiteral(SIMBOOTLOADER_PATH));
    m_process.setArguments(
        {QStringLiteral("--mode"), modeName(m_mode), QStringLiteral("--flash-out"),
         pathInDir(flashFileName), QStringLiteral("--unplug-marker"), pathInDir(unplugMarkerName),
         QStringLiteral("--unplug-after-pages"), QString::number(m_unplugAfterPages),
         QStringLiteral("--page-delay-ms"), QString::number(m_pageDelayMs),
         QStringLiteral("--read-delay-ms"), QString::number(m_readDelayMs)});
    // The simulator's own complaints belong in the test log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that hands the shim to the program's avrdude through its own environment must not
    // hand it to the simulator too: the shim belongs in avrdude alone, and an instrumented
    // simulator refuses to start behind a preloaded library.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_PRELOAD"));
    environment.remove(QStringLiteral("PTYSHIM_UNPLUG_MARKER"));
    m_process.setProcessEnvironment(environment);
    m_process.start();
    const QDeadlineTimer deadline(timeoutMs);
    // One wake-up may bring only part of a line, so this waits until a whole one is there. All
    // rounds share one deadline: with 10000 ms, output after 4000 ms leaves at most 6000 for the
    // rest.
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired() ||
            !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            m_error = QStringLiteral("simbootloader named no port: ") + m_process.errorString();
            return false;
        }
    }
    m_portPath = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    return true;
}

QProcessEnvironment SimDevice::avrdudeEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString preloaded = environment.value(QStringLiteral("LD_PRELOAD"));
    // The shim goes in front and libraries already preloaded stay behind it, separated by a colon.
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       preloaded.isEmpty() ? QStringLiteral(PTYSHIM_PATH)
                                           : QStringLiteral(PTYSHIM_PATH ":") + preloaded);
    environment.insert(QStringLiteral("PTYSHIM_UNPLUG_MARKER"), pathInDir(unplugMarkerName));
    return environment;
}

std::optional<QByteArray> SimDevice::flashImage() const {
    QFile file(pathInDir(flashFileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool SimDevice::unplugged() const {
    return QFile::exists(pathInDir(unplugMarkerName));
}

bool SimDevice::waitForExit(int timeoutMs) {
    // waitForFinished() also returns false for a process that has already ended, so the state is
    // checked first.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
        return false;
    // The simulator exits with 0 after its idle timeout too, so true does not prove that the host
    // closed the port.
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

// These words must match those parseMode() in simbootloader.cpp accepts; it throws on others, and
// start() then fails.
QString SimDevice::modeName(Mode mode) {
    switch (mode) {
    case Mode::Normal:
        return QStringLiteral("normal");
    case Mode::Silent:
        return QStringLiteral("silent");
    case Mode::Disconnect:
        return QStringLiteral("disconnect");
    case Mode::Hangup:
        return QStringLiteral("hangup");
    case Mode::Stall:
        return QStringLiteral("stall");
    case Mode::Badsync:
        return QStringLiteral("badsync");
    case Mode::Corrupt:
        return QStringLiteral("corrupt");
    }
    return {};
}

} // namespace pemora::sim
