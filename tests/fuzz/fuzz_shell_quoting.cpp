// Any list of words quoted by ShellProcess::commandLine and run as the program does, through
// "/bin/sh -c exec <line>": the program must receive exactly those words as its arguments. The
// input is the list, its words separated by NUL bytes (an argument cannot hold one) and each read
// as UTF-8; the program is printargv, which writes back what it received.

#include "system/shellprocess.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// One shell and one program start per input: bounded so that every run stays quick.
constexpr qsizetype maxWords = 16;
constexpr qsizetype maxWordBytes = 256;
constexpr int runBoundMs = 10000;

[[noreturn]] void fail(const QString &line, const char *what, const QByteArray &detail) {
    std::fprintf(stderr, "sh -c \"exec %s\": %s\n%s\n", qPrintable(line), what, detail.constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    QStringList words{QStringLiteral(PRINTARGV_PATH)};
    QByteArray expected;
    if (size > 0) {
        const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                         static_cast<qsizetype>(size));
        for (const QByteArray &piece : input.split('\0').mid(0, maxWords)) {
            const QString word = QString::fromUtf8(piece.left(maxWordBytes));
            words.append(word);
            expected += word.toUtf8() + '\0';
        }
    }

    const QString line = pemora::ShellProcess::commandLine(words);
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec ") + line});
    if (!shell.waitForFinished(runBoundMs))
        fail(line, "did not end", shell.errorString().toUtf8());
    const QByteArray received = shell.readAllStandardOutput();
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        fail(line, "failed", shell.readAllStandardError());
    if (received != expected)
        fail(line, "handed over other words", received.toHex(' '));
    return 0;
}
