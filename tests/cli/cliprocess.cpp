#include "cliprocess.h"

#include <QSignalSpy>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

CliProcess::CliProcess() = default;

CliProcess::~CliProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    if (m_master >= 0)
        ::close(m_master);
}

void CliProcess::start(Output output, const QStringList &arguments,
                       const QProcessEnvironment &environment) {
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(m_program);
    m_process.setArguments(arguments);
    if (output == Output::Pipe) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead,
                         [this] { m_output.append(m_process.readAll()); });
        m_process.start();
        QVERIFY(m_process.waitForStarted());
        return;
    }
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    QVERIFY(m_master >= 0);
    QVERIFY(::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0);
    const QByteArray terminal = ::ptsname(m_master);
    // A session of its own, whose controlling terminal is the pseudo-terminal, as a login shell
    // would give it.
    m_process.setChildProcessModifier([terminal] {
        ::setsid();
        const int fd = ::open(terminal.constData(), O_RDWR);
        ::ioctl(fd, TIOCSCTTY, 0);
        for (int standard = 0; standard < 3; ++standard)
            ::dup2(fd, standard);
        if (fd > 2)
            ::close(fd);
    });
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readTerminal(); });
    m_process.start();
    QVERIFY(m_process.waitForStarted());
}

void CliProcess::readTerminal() {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(m_master, buffer, sizeof buffer)) > 0)
        m_output.append(buffer, got);
    // EIO once the program and all it started have closed the terminal.
    if (got == 0 || (errno != EINTR && errno != EAGAIN))
        m_notifier->setEnabled(false);
}

void CliProcess::type(const QByteArray &keys) {
    QCOMPARE(::write(m_master, keys.constData(), static_cast<size_t>(keys.size())),
             static_cast<ssize_t>(keys.size()));
}

int CliProcess::waitForExit(int timeoutMs) {
    // The event loop runs meanwhile, so that the output is read as it comes and the program never
    // waits on a full terminal.
    QSignalSpy finished(&m_process, &QProcess::finished);
    if (m_process.state() != QProcess::NotRunning && !finished.wait(timeoutMs))
        return -1;
    if (m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    m_output.append(m_process.readAll());
    if (m_master >= 0)
        readTerminal();
    return m_process.exitCode();
}
