#include "shellprocess.h"

#include "common/error.h"

#include <chrono>
#include <exception>
#include <unistd.h>
#include <utility>

namespace pemora {

namespace {

// Waits are re-checked at least this often, so that a notification the process never sends
// cannot hang a run; every wake-up looks at the process afresh.
constexpr std::chrono::milliseconds waitBound{100};

// How long a command asked to end may take to clean up before it is killed, and how long a
// killed command may take to be reaped before stop() gives up waiting.
constexpr int stopBoundMs = 3000;
constexpr int killBoundMs = 2000;

QString quotedWord(QString word) {
    word.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + word + u'\'';
}

} // namespace

ShellProcess::ShellProcess(const QString &workingDirectory, QObject *parent)
    : QObject(parent), m_workingDirectory(workingDirectory) {
    m_waitBound.setSingleShot(true);
    m_waitBound.setInterval(waitBound);

    // Resuming from a queued call rather than inside the process's own signal lets the resumed
    // coroutine end and destroy this object safely; pending calls die with it.
    const auto wake = [this](auto signal) {
        connect(&m_process, signal, this, &ShellProcess::resumeWaiting, Qt::QueuedConnection);
    };
    wake(&QProcess::started);
    wake(&QProcess::readyReadStandardError);
    wake(&QProcess::finished);
    wake(&QProcess::errorOccurred);
    connect(&m_waitBound, &QTimer::timeout, this, &ShellProcess::resumeWaiting,
            Qt::QueuedConnection);
    connect(&m_process, &QProcess::errorOccurred, this,
            [this](QProcess::ProcessError error) { m_error = error; });
}

ShellProcess::~ShellProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString ShellProcess::commandLine(const QStringList &words) {
    QStringList quoted;
    quoted.reserve(words.size());
    for (const QString &word : words)
        quoted.append(quotedWord(word));
    return quoted.join(u' ');
}

QCoro::Task<> ShellProcess::run(const QStringList &words) {
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    co_await start(words);
    while (m_process.state() != QProcess::NotRunning)
        co_await nextActivity();
}

QCoro::Task<int> ShellProcess::streamErrorOutput(const QStringList &words, ChunkHandler onChunk) {
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QString());
    co_await start(words);
    m_process.setReadChannel(QProcess::StandardError);

    std::exception_ptr failure;
    try {
        for (;;) {
            if (m_error == QProcess::ReadError)
                throw Error(QStringLiteral("Reading the error output of %1 failed: %2")
                                .arg(words.value(0), m_process.errorString()));
            const QByteArray chunk = m_process.readAllStandardError();
            if (!chunk.isEmpty()) {
                onChunk(chunk);
                continue;
            }
            if (m_process.state() == QProcess::NotRunning)
                break;
            co_await nextActivity();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await endAndReap();
        std::rethrow_exception(failure);
    }
    co_return exitCode();
}

void ShellProcess::setOwnProcessGroup() {
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

bool ShellProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.terminate();
    if (m_process.waitForFinished(stopBoundMs))
        return true;
    m_process.kill();
    m_process.waitForFinished(killBoundMs);
    return m_process.state() == QProcess::NotRunning;
}

QCoro::Task<> ShellProcess::start(const QStringList &words) {
    m_error.reset();
    m_process.setWorkingDirectory(m_workingDirectory);
    // exec makes the program the shell's own process: ending that process ends the program,
    // and a program killed by a signal shows as such rather than as the shell's exit status.
    m_process.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("exec ") + commandLine(words)});
    while (m_process.state() == QProcess::Starting)
        co_await nextActivity();
    if (m_error == QProcess::FailedToStart)
        throw Error(QStringLiteral("The shell could not be started in %1: %2")
                        .arg(m_workingDirectory, m_process.errorString()));
}

QCoro::Task<> ShellProcess::endAndReap() {
    if (m_process.state() == QProcess::NotRunning)
        co_return;
    m_process.kill();
    while (m_process.state() != QProcess::NotRunning)
        co_await nextActivity();
}

int ShellProcess::exitCode() const {
    // After a crash QProcess reports the signal number as the exit code.
    if (m_process.exitStatus() == QProcess::CrashExit)
        return -m_process.exitCode();
    return m_process.exitCode();
}

void ShellProcess::Wakeup::await_suspend(std::coroutine_handle<> waiting) {
    Q_ASSERT_X(!process->m_waiting, "ShellProcess", "a second coroutine waits on the process");
    process->m_waiting = waiting;
    process->m_waitBound.start();
}

void ShellProcess::resumeWaiting() {
    m_waitBound.stop();
    if (const auto waiting = std::exchange(m_waiting, {}))
        waiting.resume();
}

} // namespace pemora
