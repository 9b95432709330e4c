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

// How long a command asked to end may take to clean up before it is killed.
constexpr std::chrono::milliseconds stopBound{3000};

QString quotedWord(QString word) {
    word.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + word + u'\'';
}

// Takes the commands whose owner has gone: kills each and lets it go once the system has
// reported its end, so that it is reaped without anyone waiting for it. It lives as long as the
// program; a command that outlives even that is reaped by the system.
void reap(std::unique_ptr<QProcess> process) {
    static QObject *const reaper = new QObject;
    QProcess *const running = process.release();
    running->setParent(reaper);
    // Not on finished alone: a command that never started reports no end.
    QObject::connect(running, &QProcess::stateChanged, running,
                     [running](QProcess::ProcessState state) {
                         if (state == QProcess::NotRunning)
                             running->deleteLater();
                     });
    running->kill();
}

} // namespace

ShellProcess::ShellProcess(const QString &workingDirectory, QObject *parent)
    : QObject(parent), m_workingDirectory(workingDirectory),
      m_process(std::make_unique<QProcess>()) {
    m_waitBound.setSingleShot(true);
    m_waitBound.setInterval(waitBound);
    m_killBound.setSingleShot(true);
    m_killBound.setInterval(stopBound);

    // Resuming from a queued call rather than inside the process's own signal lets the resumed
    // coroutine end and destroy this object safely; pending calls die with it.
    const auto wake = [this](auto signal) {
        connect(m_process.get(), signal, this, &ShellProcess::resumeWaiting, Qt::QueuedConnection);
    };
    wake(&QProcess::started);
    wake(&QProcess::readyReadStandardError);
    wake(&QProcess::finished);
    wake(&QProcess::errorOccurred);
    connect(&m_waitBound, &QTimer::timeout, this, &ShellProcess::resumeWaiting,
            Qt::QueuedConnection);
    connect(m_process.get(), &QProcess::errorOccurred, this,
            [this](QProcess::ProcessError error) { m_error = error; });
    connect(&m_killBound, &QTimer::timeout, m_process.get(), &QProcess::kill);
    connect(m_process.get(), &QProcess::finished, &m_killBound, &QTimer::stop);
}

struct ShellProcess::OwnerGone : Error {
    OwnerGone()
        : Error(QStringLiteral("The command's process object went before the command ended")) {}
};

ShellProcess::~ShellProcess() {
    if (m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        reap(std::move(m_process));
    }
    if (Wakeup *const wakeup = std::exchange(m_waiting, nullptr)) {
        wakeup->ownerGone = true;
        // Not from inside this destructor: the waiter's own callers may be what destroys it.
        QTimer::singleShot(0, [waiting = wakeup->waiting] { waiting.resume(); });
    }
}

QString ShellProcess::commandLine(const QStringList &words) {
    QStringList quoted;
    quoted.reserve(words.size());
    for (const QString &word : words)
        quoted.append(quotedWord(word));
    return quoted.join(u' ');
}

QCoro::Task<int> ShellProcess::streamErrorOutput(const QStringList &words, ChunkHandler onChunk) {
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QString());
    co_await start(words);
    m_process->setReadChannel(QProcess::StandardError);

    std::exception_ptr failure;
    try {
        for (;;) {
            if (m_error == QProcess::ReadError)
                throw Error(QStringLiteral("Reading the error output of %1 failed: %2")
                                .arg(words.value(0), m_process->errorString()));
            const QByteArray chunk = m_process->readAllStandardError();
            if (!chunk.isEmpty()) {
                onChunk(chunk);
                continue;
            }
            if (m_process->state() == QProcess::NotRunning)
                break;
            co_await nextActivity();
        }
    } catch (const OwnerGone &) {
        throw;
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
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
}

bool ShellProcess::stop() {
    if (m_process->state() == QProcess::NotRunning)
        return true;
    m_process->terminate();
    // A second stop does not put the kill off.
    if (!m_killBound.isActive())
        m_killBound.start();
    return false;
}

QCoro::Task<> ShellProcess::start(const QStringList &words) {
    m_error.reset();
    m_killBound.stop();
    m_process->setWorkingDirectory(m_workingDirectory);
    // exec makes the program the shell's own process: ending that process ends the program,
    // and a program killed by a signal shows as such rather than as the shell's exit status.
    m_process->start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("exec ") + commandLine(words)});
    while (m_process->state() == QProcess::Starting)
        co_await nextActivity();
    if (m_error == QProcess::FailedToStart)
        throw Error(QStringLiteral("The shell could not be started in %1: %2")
                        .arg(m_workingDirectory, m_process->errorString()));
}

QCoro::Task<> ShellProcess::endAndReap() {
    if (m_process->state() == QProcess::NotRunning)
        co_return;
    m_process->kill();
    while (m_process->state() != QProcess::NotRunning)
        co_await nextActivity();
}

int ShellProcess::exitCode() const {
    // After a crash QProcess reports the signal number as the exit code.
    if (m_process->exitStatus() == QProcess::CrashExit)
        return -m_process->exitCode();
    return m_process->exitCode();
}

void ShellProcess::Wakeup::await_suspend(std::coroutine_handle<> handle) {
    Q_ASSERT_X(!process->m_waiting, "ShellProcess", "a second coroutine waits on the process");
    waiting = handle;
    process->m_waiting = this;
    process->m_waitBound.start();
}

void ShellProcess::Wakeup::await_resume() const {
    if (ownerGone)
        throw OwnerGone();
}

void ShellProcess::resumeWaiting() {
    m_waitBound.stop();
    if (Wakeup *const wakeup = std::exchange(m_waiting, nullptr))
        wakeup->waiting.resume();
}

} // namespace pemora
