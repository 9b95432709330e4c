#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStringList>
#include <memory>

// The terminal program as a user or a script starts it: on a pseudo-terminal of its own, as the
// session's foreground program (so that a typed Ctrl-C reaches it as it would from a shell), or
// with its output into a pipe. Everything it writes is collected.
class CliProcess {
public:
    enum class Output { Terminal, Pipe };

    CliProcess();
    ~CliProcess();
    CliProcess(const CliProcess &) = delete;
    CliProcess &operator=(const CliProcess &) = delete;

    void start(Output output, const QStringList &arguments, const QProcessEnvironment &environment);
    // Another build of the program, such as the one that holds its write for a test.
    void setProgram(const QString &program) { m_program = program; }

    // Typed at the terminal: "\n" for the Enter key, "\x03" for Ctrl-C.
    void type(const QByteArray &keys);

    const QByteArray &output() const { return m_output; }
    qint64 pid() const { return m_process.processId(); }
    // The exit status once the program has ended by itself within the bound; -1 otherwise.
    int waitForExit(int timeoutMs);

private:
    void readTerminal();

    QProcess m_process;
    QString m_program = QStringLiteral(CLI_PROGRAM);
    int m_master = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_output;
};
