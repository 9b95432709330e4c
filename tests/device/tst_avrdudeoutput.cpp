/*
 * Checks how an avrdude run's exit code and log become a result and a port problem, and how raw
 * output chunks become text and progress marks. Each _data slot fills a table, and Qt Test runs
 * the slot of the matching name once per row. Several logs hold two cues at once, or a cue that
 * the exit code overrules, so the rows fix the order of the decisions as well as the phrases.
 */
#include "device/avrdudeoutput.h"

#include <QTest>

using namespace pemora;

// Lets the tables hold these types as columns; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(pemora::AvrdudeResult)
Q_DECLARE_METATYPE(pemora::PortProblem)

class TestAvrdudeOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void classification_data();
    void classification();
    void portProblems_data();
    void portProblems();
    void markersLookAtOneChunk_data();
    void markersLookAtOneChunk();
    void bytesAboveAsciiAreReplaced();
};

void TestAvrdudeOutput::classification_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("log");
    QTest::addColumn<AvrdudeResult>("result");

    QTest::newRow("clean write") << 0 << "Writing | ####\navrdude done.  Thank you.\n"
                                 << AvrdudeResult::Succeeded;
    QTest::newRow("empty output, exit 0") << 0 << QString() << AvrdudeResult::Succeeded;
    // The same log with exit 0 gives DeviceNotAnswering further down, so only the exit status can
    // make the difference here.
    QTest::newRow("exit status decides before the phrases")
        << 1 << "avrdude: stk500_recv(): programmer is not responding\n"
        << AvrdudeResult::Failed;
    QTest::newRow("negative exit status") << -9 << "Writing | ##" << AvrdudeResult::Failed;
    QTest::newRow("lost USB connection, exit 0")
        << 0 << "avrdude: ser_recv(): read error: Device not configured\n"
        << AvrdudeResult::UsbConnectionLost;
    // The lost port also makes avrdude report a silent programmer; the I/O error has to win, being
    // the cause.
    QTest::newRow("lost USB connection on Linux, exit 0")
        << 0
        << "avrdude ser_recv() OS error: unable to read: Input/output error\n"
           "avrdude stk500_recv() error: programmer is not responding\n"
        << AvrdudeResult::UsbConnectionLost;
    // 0x6d is also the byte the simulator sends in its badsync mode.
    QTest::newRow("too old avrdude")
        << 0 << "avrdude: stk500_getsync(): protocol expects sync byte 0x14 but got 0x6d\n"
        << AvrdudeResult::AvrdudeTooOld;
    QTest::newRow("device does not answer, exit 0")
        << 0 << "avrdude: stk500_recv(): programmer is not responding\n"
        << AvrdudeResult::DeviceNotAnswering;
    // The phrase that wins stands second in the log: the classifier's own order counts, not the
    // position in the text.
    QTest::newRow("first matching phrase wins")
        << 0 << "programmer is not responding\nDevice not configured\n"
        << AvrdudeResult::UsbConnectionLost;
    // Together with the next row this fixes the case: "Error" is harmless, while a lower-case
    // "error" fails a run that exited with 0.
    QTest::newRow("capital Error only") << 0 << "Error count: 0\n" << AvrdudeResult::Succeeded;
    QTest::newRow("error with exit 0")
        << 0 << "avrdude: error: programmer did not respond to page write\n"
        << AvrdudeResult::Failed;
}

void TestAvrdudeOutput::classification() {
    QFETCH(int, exitCode);
    QFETCH(QString, log);
    QFETCH(AvrdudeResult, result);

    QCOMPARE(classifyAvrdudeRun(exitCode, log).result, result);
}

void TestAvrdudeOutput::portProblems_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("log");
    QTest::addColumn<PortProblem>("problem");

    // avrdude 7.1's own wording when it cannot open the port.
    const QString cannotOpen =
        QStringLiteral("avrdude OS error: cannot open port /dev/ttyACM0: %1\n"
                       "avrdude error: unable to open programmer arduino on "
                       "port /dev/ttyACM0\n\navrdude done.  Thank you.\n");

    QTest::newRow("no permission")
        << 1 << cannotOpen.arg("Permission denied") << PortProblem::PermissionDenied;
    QTest::newRow("port in use") << 1 << cannotOpen.arg("Device or resource busy")
                                 << PortProblem::Busy;
    QTest::newRow("port gone") << 1 << cannotOpen.arg("No such file or directory")
                               << PortProblem::Missing;
    // The text for a missing file is not enough by itself; here it concerns the hex file, so no
    // port problem may be named.
    QTest::newRow("a missing file that is not the port")
        << 1 << "avrdude error: cannot open hex file: No such file or directory\n"
        << PortProblem::None;
    // Again the log has the phrases in the opposite order, so permission is looked for before
    // busy.
    QTest::newRow("first row wins") << 1 << "Device or resource busy\nPermission denied\n"
                                    << PortProblem::PermissionDenied;
    QTest::newRow("other failure") << 1 << "programmer is not responding\n" << PortProblem::None;
    // With exit 0 the log is not searched for port problems, whatever phrases it holds.
    QTest::newRow("a successful write names none")
        << 0 << "note: Permission denied on an unrelated file\n"
        << PortProblem::None;
}

void TestAvrdudeOutput::portProblems() {
    QFETCH(int, exitCode);
    QFETCH(QString, log);
    QFETCH(PortProblem, problem);

    QCOMPARE(classifyAvrdudeRun(exitCode, log).portProblem, problem);
}

void TestAvrdudeOutput::markersLookAtOneChunk_data() {
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<bool>("writingStarted");
    QTest::addColumn<bool>("progressMark");

    QTest::newRow("no marker") << QByteArray("Reading | ") << false << false;
    // This row and the next are the two halves of one marker. Neither may report it, since each
    // chunk is judged alone and a word split between two reads is not joined.
    QTest::newRow("first half of Writing") << QByteArray("Wri") << false << false;
    QTest::newRow("second half of Writing") << QByteArray("ting | ") << false << false;
    QTest::newRow("Writing") << QByteArray("Writing | ") << true << false;
    QTest::newRow("both") << QByteArray("Writing | ###") << true << true;
    // Fifty hashes still give a single true: the mark says that there was progress, not how much.
    QTest::newRow("many hashes") << QByteArray(50, '#') << false << true;
    QTest::newRow("lower-case writing") << QByteArray("writing flash") << false << false;
}

void TestAvrdudeOutput::markersLookAtOneChunk() {
    QFETCH(QByteArray, chunk);
    QFETCH(bool, writingStarted);
    QFETCH(bool, progressMark);

    const AvrdudeProgress progress = readAvrdudeChunk(chunk);
    // Latin-1 serves as the expected text because the rows hold only ASCII; higher bytes are
    // decoded differently and have their own test.
    QCOMPARE(progress.text, QString::fromLatin1(chunk));
    QCOMPARE(progress.writingStarted, writingStarted);
    QCOMPARE(progress.progressMark, progressMark);
}

void TestAvrdudeOutput::bytesAboveAsciiAreReplaced() {
    // The length is given because the data contains a zero byte. C3 A9 would be one letter in
    // UTF-8, but each byte becomes its own replacement character, so four bytes give four
    // characters.
    QCOMPARE(decodeAvrdudeOutput(QByteArray("a\0\xc3\xa9", 4)),
             QString::fromUtf16(u"a\0\uFFFD\uFFFD", 4));
    // 0x7f is the last ASCII value and stays. The bad byte inside "Writing" must be replaced, not
    // dropped: dropping it would join the halves and report a start of writing.
    const AvrdudeProgress progress = readAvrdudeChunk(QByteArray("Wri\xffting\x80 | \x7f#"));
    QCOMPARE(progress.text, QStringLiteral("Wri\uFFFDting\uFFFD | \x7f#"));
    QVERIFY(!progress.writingStarted);
    QVERIFY(progress.progressMark);
}

// Runs the tests without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestAvrdudeOutput)
#include "tst_avrdudeoutput.moc"
