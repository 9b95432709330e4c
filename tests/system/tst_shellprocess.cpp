/*
 * Runs small shell scripts in a temporary directory through ShellProcess and checks what reaches
 * the script, what comes back and what is left behind. A typical test writes its script, drives
 * the task from streamErrorOutput with runToEnd and compares the exit status or the error text,
 * while a lambda takes the error output in chunks. The scripts leave their evidence as files in
 * that directory: recorded arguments, a changed file mode or a process id. The tests that end a
 * command early use that id to see whether its process is still there.
 */
#include "childprocesses.h"
#include "common/error.h"
#include "scriptfile.h"
#include "system/shellprocess.h"
#include "taskoutcome.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <sys/types.h>

using namespace pemora;
using test::runToEnd;

class TestShellProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void commandLineQuotesEveryWord();
    void wordsReachTheProgramUnchanged_data();
    void wordsReachTheProgramUnchanged();
    void standardOutputIsDiscarded();
    void errorOutputArrivesWholeAndInOrder();
    void exitCodes_data();
    void exitCodes();
    void shellThatCannotStart();
    void failingReaderEndsAndReapsTheCommand();
    void stopEndsTheCommandWithoutWaiting_data();
    void stopEndsTheCommandWithoutWaiting();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    qint64 startedPid() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before every test function and every data row. Replacing m_dir deletes the
// previous directory, so an "args", "x" or "pid" file of an earlier row can't be taken for this
// row's result.
void TestShellProcess::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestShellProcess::commandLineQuotesEveryWord() {
    const QStringList words{QStringLiteral("./avrdude"), QStringLiteral("-P/dev/tty 1"),
                            QStringLiteral("it's"), QString()};
    // Inside single quotes the shell expands nothing, but a single quote can't be escaped there.
    // So it's becomes 'it'\''s': close the quotes, add an escaped quote, open them again. The null
    // string must become '', or the word would vanish from the command line.
    QCOMPARE(ShellProcess::commandLine(words),
             QStringLiteral(R"('./avrdude' '-P/dev/tty 1' 'it'\''s' '')"));
}

void TestShellProcess::wordsReachTheProgramUnchanged_data() {
    QTest::addColumn<QString>("word");

    QTest::newRow("blank") << QStringLiteral("/dev/tty USB0");
    QTest::newRow("single quote") << QStringLiteral("/dev/tty'USB0");
    QTest::newRow("quotes at both ends") << QStringLiteral("'/dev/ttyUSB0'");
    QTest::newRow("command substitution") << QStringLiteral("$(touch x)");
    QTest::newRow("backquote") << QStringLiteral("`touch x`");
    QTest::newRow("semicolon") << QStringLiteral("/dev/ttyUSB0;touch x");
    // A shell that interpreted this word would split it at the blank, run touch or redirect into
    // y. The test looks for the files x and y afterwards for that reason.
    QTest::newRow("everything at once") << QStringLiteral("a b'c$(touch x)`touch x`;touch x&|>y");
    QTest::newRow("variable and glob") << QStringLiteral("$HOME *");
    QTest::newRow("backslash and double quote") << QStringLiteral(R"(\'"\\n)");
    QTest::newRow("line break") << QStringLiteral("one\ntwo");
    QTest::newRow("empty") << QString();
    QTest::newRow("non-ASCII") << QStringLiteral("ポート");
}

void TestShellProcess::wordsReachTheProgramUnchanged() {
    QFETCH(QString, word);
    QVERIFY(test::writeScript(path(QStringLiteral("record")), test::argumentRecorder("args")));

    ShellProcess shell(m_dir->path());
    // The neighbours frame the word: if it were dropped, as an unquoted empty one would be, or
    // split in two at a blank, the recorded list would no longer match.
    const QStringList arguments{QStringLiteral("-x"), word, QStringLiteral("-y")};
    const auto outcome = runToEnd(shell.streamErrorOutput(
        QStringList{QStringLiteral("./record")} + arguments, [](const QByteArray &) {}));

    QCOMPARE(outcome.value, 0);
    QCOMPARE(test::recordedArguments(path(QStringLiteral("args"))), arguments);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("x"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("y"))));
}

void TestShellProcess::standardOutputIsDiscarded() {
    // Whatever the command writes on its standard output is thrown away without blocking it.
    QVERIFY(test::writeScript(path(QStringLiteral("target")), "exit 0\n", false));
    // 300000 bytes are more than a Linux pipe holds by default (65536), so head would block if
    // standard output went into a pipe nobody read.
    QVERIFY(test::writeScript(path(QStringLiteral("noisy")),
                              "head -c 300000 /dev/zero\nchmod +x target\nexit 4\n"));

    ShellProcess shell(m_dir->path());
    const auto outcome =
        runToEnd(shell.streamErrorOutput({QStringLiteral("./noisy")}, [](const QByteArray &) {}));
    QCOMPARE(outcome.error, QString());

    // The script reaches chmod only after head has finished, so the executable bit proves that the
    // output did not hold it up.
    QVERIFY(QFileInfo(path(QStringLiteral("target"))).isExecutable());
}

void TestShellProcess::errorOutputArrivesWholeAndInOrder() {
    // Far more than a pipe holds on standard output, which must not stall the command, then
    // numbered lines on the error output, some in pieces.
    QVERIFY(test::writeScript(path(QStringLiteral("talker")), "head -c 1000000 /dev/zero\n"
                                                              "i=0\n"
                                                              "while [ $i -lt 2000 ]; do\n"
                                                              "  printf 'line %d' $i >&2\n"
                                                              "  printf ' end\\n' >&2\n"
                                                              "  i=$((i+1))\n"
                                                              "done\n"));
    // Line i has 10 bytes plus its digits, so the 2000 lines make 20000 + 10 + 180 + 2700 + 4000 =
    // 26890 bytes.
    QByteArray expected;
    for (int i = 0; i < 2000; ++i)
        expected += "line " + QByteArray::number(i) + " end\n";

    ShellProcess shell(m_dir->path());
    QByteArray received;
    const auto outcome = runToEnd(
        shell.streamErrorOutput({QStringLiteral("./talker")}, [&](const QByteArray &chunk) {
            QVERIFY(!chunk.isEmpty());
            // Chunks may break anywhere, even within a line, so only their concatenation is
            // compared.
            received += chunk;
        }));

    QCOMPARE(outcome.value, 0);
    // Compared before the contents, so that lost or doubled output fails with two plain numbers.
    QCOMPARE(received.size(), expected.size());
    QCOMPARE(received, expected);
}

void TestShellProcess::exitCodes_data() {
    QTest::addColumn<QByteArray>("script");
    // A normal exit gives its status, 0 to 255, and a death by signal the negated signal number,
    // so the two can't be confused: SIGKILL gives -9.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("errorOutput");

    QTest::newRow("success") << QByteArray("printf done >&2\n") << 0 << QByteArray("done");
    QTest::newRow("failure") << QByteArray("printf failed >&2\nexit 1\n") << 1
                             << QByteArray("failed");
    QTest::newRow("high status") << QByteArray("exit 255\n") << 255 << QByteArray();
    // The shell hands the command over to the program, so a killed program is a crash.
    QTest::newRow("killed by a signal")
        << QByteArray("printf dying >&2\nkill -KILL $$\n") << -SIGKILL << QByteArray("dying");
}

void TestShellProcess::exitCodes() {
    QFETCH(QByteArray, script);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, errorOutput);
    QVERIFY(test::writeScript(path(QStringLiteral("program")), script));

    ShellProcess shell(m_dir->path());
    QByteArray received;
    const auto outcome = runToEnd(shell.streamErrorOutput(
        {QStringLiteral("./program")}, [&](const QByteArray &chunk) { received += chunk; }));

    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.value, exitCode);
    QCOMPARE(received, errorOutput);
}

void TestShellProcess::shellThatCannotStart() {
    // Only a name: nothing creates this directory. ShellProcess takes it as the working directory,
    // so the failure comes before ./avrdude matters, and the error has to name the directory.
    const QString missing = path(QStringLiteral("missing"));

    ShellProcess shell(missing);
    const QStringList words{QStringLiteral("./avrdude")};
    const QString error = runToEnd(shell.streamErrorOutput(words, [](const QByteArray &) {})).error;

    QVERIFY2(error.contains(missing), qPrintable(error));
}

void TestShellProcess::failingReaderEndsAndReapsTheCommand() {
    // The id is written before the error output, so the file is complete when the reader throws at
    // the first chunk. exec lets sleep take over the script's process and id, and its 600 seconds
    // make sure the command does not end by itself during the test.
    QVERIFY(test::writeScript(path(QStringLiteral("lingering")),
                              "echo $$ > pid\nprintf started >&2\nexec sleep 600\n"));

    ShellProcess shell(m_dir->path());
    const auto outcome =
        runToEnd(shell.streamErrorOutput({QStringLiteral("./lingering")}, [](const QByteArray &) {
            // Thrown out of the reader into the streaming task, which has to end the command first
            // and then pass the same error on to the waiter.
            throw Error(QStringLiteral("reader gave up"));
        }));

    QCOMPARE(outcome.error, QStringLiteral("reader gave up"));
    QFile pidFile(path(QStringLiteral("pid")));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const pid_t pid = pidFile.readAll().trimmed().toInt();
    QVERIFY(pid > 0);
    // Neither running nor a zombie: the process is gone and was waited for.
    QCOMPARE(::kill(pid, 0), -1);
    // ESRCH means that no such process exists. A zombie would still accept signal 0, and EPERM
    // would mean a living process of another user.
    QCOMPARE(errno, ESRCH);
}

// The process id a command wrote into "pid" once it has started.
qint64 TestShellProcess::startedPid() const {
    QFile pidFile(path(QStringLiteral("pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    // The shell creates the file before echo fills it. Read in between it is empty, which converts
    // to 0, the same "not yet" as a missing file, so callers can poll for a value above 0.
    return pidFile.readAll().trimmed().toLongLong();
}

// How the test ends the command: by calling stop() or by destroying the ShellProcess while its
// task is still suspended.
enum class Ending { Stop, OwnerGoes };
// Lets Ending travel through a test data column. It has to stand at namespace scope, before
// addColumn and QFETCH use the type.
Q_DECLARE_METATYPE(Ending)

void TestShellProcess::stopEndsTheCommandWithoutWaiting_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("exitCode");

    // An ignored signal stays ignored across exec, so that sleep ignores it too.
    const QByteArray ignoresTerminate = "trap '' TERM\n";
    // exec keeps the process id, so the id in the file is that of the sleep which has to be ended.
    const QByteArray lingers = "echo $$ > pid\nexec sleep 600\n";
    QTest::newRow("ends when asked") << lingers << Ending::Stop << -SIGTERM;
    QTest::newRow("ignores the request, killed after the bound")
        << ignoresTerminate + lingers << Ending::Stop << -SIGKILL;
    // This way ends with an error instead of a value, so the 0 is not compared. As the script
    // ignores SIGTERM, the process can disappear in time only through a signal that can't be
    // ignored.
    QTest::newRow("its owner goes") << ignoresTerminate + lingers << Ending::OwnerGoes << 0;
}

// A stop returns at once, the command still there, and the command's end reaches its waiter
// through the event loop; a command whose object goes is killed and reaped without anyone
// waiting for it, and its waiter ends with an error. Either way no process is left, not even a
// zombie.
void TestShellProcess::stopEndsTheCommandWithoutWaiting() {
    QFETCH(QByteArray, script);
    QFETCH(Ending, ending);
    QFETCH(int, exitCode);
    QVERIFY(test::writeScript(path(QStringLiteral("lingering")), script));

    auto shell = std::make_unique<ShellProcess>(m_dir->path());
    // A QCoro task runs up to its first suspension without being awaited, so the command is
    // already under way while the test goes on.
    QCoro::Task<int> streaming =
        shell->streamErrorOutput({QStringLiteral("./lingering")}, [](const QByteArray &) {});
    // Runs the event loop until the id is there. The trap line comes before the echo, so from here
    // on SIGTERM is already ignored in the rows that ask for it.
    QTRY_VERIFY(startedPid() > 0);
    const qint64 pid = startedPid();
    if (ending == Ending::Stop) {
        // False says that the command has not ended yet; the same call returns true below, once
        // the waiter has its result.
        QVERIFY(!shell->stop());
        // Not reaped: nothing waited for its end.
        QVERIFY(test::processExists(pid));
    } else {
        shell.reset();
    }
    const auto outcome = test::runToEnd(std::move(streaming));

    if (ending == Ending::Stop) {
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.value, exitCode);
        QVERIFY(shell->stop());
    } else {
        QVERIFY2(outcome.error.contains(QStringLiteral("went before the command ended")),
                 qPrintable(outcome.error));
    }
    // Polled, because after the owner has gone nothing in the test waits for the reaping, which
    // may come a little after the error.
    QTRY_VERIFY(!test::processExists(pid));
}

QTEST_MAIN(TestShellProcess)
#include "tst_shellprocess.moc"
