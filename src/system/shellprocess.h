#pragma once

#include <QCoroTask>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace pemora {

// Runs one command at a time through "/bin/sh" "-c" in a fixed working directory. Every word of
// the command is single-quoted for the shell, so a word reaches the program exactly as given and
// the shell interprets nothing in it. The shell execs the program rather than waiting for it.
//
// Destroying the object while a command runs hands the command to a reaper that kills and reaps
// it, so that no child is ever left behind and nothing waits for it; a coroutine still waiting
// on the command then ends with an error, from the event loop.
class ShellProcess : public QObject {
    Q_OBJECT

public:
    using ChunkHandler = std::function<void(const QByteArray &chunk)>;

    explicit ShellProcess(const QString &workingDirectory, QObject *parent = nullptr);
    ~ShellProcess() override;

    // The one command line handed to "/bin/sh -c": each word in single quotes, a quote inside a
    // word written as '\''.
    static QString commandLine(const QStringList &words);

    // Starts the command, hands every chunk of its error output to onChunk in arrival order,
    // and completes with its exit code once it has ended and everything it wrote was handed
    // over. Standard output is discarded. A command killed by a signal gives the negative
    // signal number, so that it can never read as success. Throws pemora::Error when the shell
    // cannot be started or the error output cannot be read; the command is then ended and
    // reaped before the error leaves.
    QCoro::Task<int> streamErrorOutput(const QStringList &words, ChunkHandler onChunk);

    // Starts the next commands in a process group of their own, so that a Ctrl-C typed at the
    // terminal, which reaches the whole foreground group, is this program's to handle.
    void setOwnProcessGroup();

    // Ends the command that runs: asks it to end now and kills it when it has not ended within a
    // short bound. Returns at once, whether the command has ended already; a coroutine streaming
    // its output sees the end, whenever it comes, as any other. Nothing happens, and true, when
    // no command runs.
    bool stop();

private:
    // Resumes the one coroutine that waits on this process: one command at a time, one waiter.
    // A waiter whose process object has gone meanwhile is resumed all the same, with an
    // OwnerGone error, so that it ends rather than waiting for ever.
    struct Wakeup {
        explicit Wakeup(ShellProcess *owner) : process(owner) {}

        ShellProcess *process;
        std::coroutine_handle<> waiting;
        bool ownerGone = false;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const;
    };
    struct OwnerGone;

    QCoro::Task<> start(const QStringList &words);
    QCoro::Task<> endAndReap();
    int exitCode() const;
    Wakeup nextActivity() { return Wakeup(this); }
    void resumeWaiting();

    QString m_workingDirectory;
    // On the heap, so that a command still running when this object goes can be handed over.
    std::unique_ptr<QProcess> m_process;
    QTimer m_waitBound;
    QTimer m_killBound;
    Wakeup *m_waiting = nullptr;
    std::optional<QProcess::ProcessError> m_error;
};

} // namespace pemora
