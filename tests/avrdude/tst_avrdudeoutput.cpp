/*
 * Feeds recorded or made-up avrdude output to the functions that interpret it and compares what
 * they report. Whole logs go to classifyAvrdudeRun together with an exit status, and to
 * reportsLostConnection and avrdudeVersionIn alone; raw byte chunks go to readAvrdudeChunk, which
 * must judge each chunk without memory of the one before. Most tests are a table of rows and a
 * body that checks one row, so a newly seen avrdude message usually needs only a new row.
 */
#include "avrdude/avrdudeoutput.h"

#include <QTest>

using namespace pemora;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(pemora::AvrdudeResult)
Q_DECLARE_METATYPE(pemora::FailureCause)

class TestAvrdudeOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void classification_data();
    void classification();
    void failureCauses_data();
    void failureCauses();
    void markersLookAtOneChunk_data();
    void markersLookAtOneChunk();
    void lostConnection_data();
    void lostConnection();
    void syncAttempts_data();
    void syncAttempts();
    void bytesAboveAsciiAreReplaced();
    void avrdudeVersion_data();
    void avrdudeVersion();
};

// An exit status other than 0 gives Failed whatever the log says. With 0 the log decides, since
// these rows expect a failed run to be recognised by its phrases even then.
void TestAvrdudeOutput::classification_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("log");
    QTest::addColumn<AvrdudeResult>("result");

    QTest::newRow("clean write") << 0 << "Writing | ####\navrdude done.  Thank you.\n"
                                 << AvrdudeResult::Succeeded;
    QTest::newRow("empty output, exit 0") << 0 << QString() << AvrdudeResult::Succeeded;
    // The same log with exit status 0 gives DeviceNotAnswering further down; the 1 alone turns it
    // into Failed.
    QTest::newRow("exit status decides before the phrases")
        << 1 << "avrdude: stk500_recv(): programmer is not responding\n"
        << AvrdudeResult::Failed;
    QTest::newRow("negative exit status") << -9 << "Writing | ##" << AvrdudeResult::Failed;
    QTest::newRow("lost USB connection, exit 0")
        << 0 << "avrdude: ser_recv(): read error: Device not configured\n"
        << AvrdudeResult::UsbConnectionLost;
    QTest::newRow("lost USB connection on Linux, exit 0")
        << 0
        << "avrdude ser_recv() OS error: unable to read: Input/output error\n"
           "avrdude stk500_recv() error: programmer is not responding\n"
        << AvrdudeResult::UsbConnectionLost;
    QTest::newRow("too old avrdude")
        << 0 << "avrdude: stk500_getsync(): protocol expects sync byte 0x14 but got 0x6d\n"
        << AvrdudeResult::AvrdudeTooOld;
    QTest::newRow("device does not answer, exit 0")
        << 0 << "avrdude: stk500_recv(): programmer is not responding\n"
        << AvrdudeResult::DeviceNotAnswering;
    // First means the classifier's own order of phrases, not their place in the log: the silent
    // device is named on the first line here, yet the lost connection on the second wins.
    QTest::newRow("first matching phrase wins")
        << 0 << "programmer is not responding\nDevice not configured\n"
        << AvrdudeResult::UsbConnectionLost;
    // The search for "error" is case-sensitive: this capital "Error" leaves the run a success,
    // while the lower-case word in the next row makes it Failed.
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

void TestAvrdudeOutput::failureCauses_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("log");
    QTest::addColumn<FailureCause>("cause");

    // avrdude 7.1's own wording when it cannot open the port.
    const QString cannotOpen =
        QStringLiteral("avrdude OS error: cannot open port /dev/ttyACM0: %1\n"
                       "avrdude error: unable to open programmer arduino on "
                       "port /dev/ttyACM0\n\navrdude done.  Thank you.\n");

    // A port cause needs two things on one line: "cannot open port" and the system's reason, which
    // replaces %1 in the template.
    QTest::newRow("no permission")
        << 1 << cannotOpen.arg("Permission denied") << FailureCause::PortPermissionDenied;
    QTest::newRow("port in use") << 1 << cannotOpen.arg("Device or resource busy")
                                 << FailureCause::PortBusy;
    QTest::newRow("port gone") << 1 << cannotOpen.arg("No such file or directory")
                               << FailureCause::PortMissing;
    // Has the reason of the row above but not "cannot open port", so it must not be taken for a
    // vanished port.
    QTest::newRow("a missing file that is not the port")
        << 1 << "avrdude error: cannot open hex file: No such file or directory\n"
        << FailureCause::None;
    // The shell's words when the work directory forbids running programs.
    QTest::newRow("avrdude itself cannot run")
        << 126 << "/bin/sh: 1: exec: ./avrdude: Permission denied\n"
        << FailureCause::None;
    // Both phrases occur, but on different lines. A search over the whole log would wrongly report
    // PortPermissionDenied.
    QTest::newRow("the phrase on another line than cannot open port")
        << 1
        << "avrdude OS error: cannot open port /dev/ttyACM0: Input/output error\n"
           "avrdude: cannot write the log: Permission denied\n"
        << FailureCause::None;
    // Busy stands first in the text, yet permission is reported: the order of the causes in the
    // classifier decides.
    QTest::newRow("first row wins")
        << 1 << "cannot open port /dev/ttyACM0: Device or resource busy, Permission denied\n"
        << FailureCause::PortPermissionDenied;
    QTest::newRow("other failure") << 1 << "programmer is not responding\n" << FailureCause::None;
    // Exit status 0 and no failure phrase make this run a success, so the port line, which would
    // match after a failure, is ignored.
    QTest::newRow("a successful write names none")
        << 0 << "note: cannot open port /dev/ttyS9: Permission denied\n"
        << FailureCause::None;
    // avrdude 7.1's words when the flash read back differs from the image.
    QTest::newRow("flash read back differs")
        << 1
        << "Reading | ################################################## | 100% 0.52s\n\n"
           "avrdude avr_verify() warning: verification mismatch\n"
           "        device 0x51 != input 0x50 at addr 0x0200 (error)\n"
           "avrdude do_op() error: verification mismatch\n"
        << FailureCause::VerificationMismatch;
    // The + binds tighter than <<, so the column gets one log holding both causes; the port's must
    // win.
    QTest::newRow("the port before the verification")
        << 1 << cannotOpen.arg("Permission denied") + "verification mismatch\n"
        << FailureCause::PortPermissionDenied;
}

void TestAvrdudeOutput::failureCauses() {
    QFETCH(int, exitCode);
    QFETCH(QString, log);
    QFETCH(FailureCause, cause);

    QCOMPARE(classifyAvrdudeRun(exitCode, log).cause, cause);
}

void TestAvrdudeOutput::markersLookAtOneChunk_data() {
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<bool>("writingStarted");
    QTest::addColumn<bool>("readingStarted");
    QTest::addColumn<bool>("progressMark");

    QTest::newRow("no marker") << QByteArray("avrdude: Version 7.1") << false << false << false;
    QTest::newRow("Reading") << QByteArray("Reading | ") << false << true << false;
    // A word split over two chunks is lost: neither "Wri" nor "ting | " sets a marker, as nothing
    // is carried over between calls.
    QTest::newRow("first half of Writing") << QByteArray("Wri") << false << false << false;
    QTest::newRow("second half of Writing") << QByteArray("ting | ") << false << false << false;
    QTest::newRow("Writing") << QByteArray("Writing | ") << true << false << false;
    QTest::newRow("both") << QByteArray("Writing | ###") << true << false << true;
    // Order matters when both words share a chunk: a "Reading" ahead of "Writing" does not count
    // as the start of reading, whereas one after it, as in the next row, does.
    QTest::newRow("Reading, then Writing")
        << QByteArray("Reading | #\nWriting | ") << true << false << true;
    QTest::newRow("Writing, then Reading")
        << QByteArray("Writing | #\nReading | ") << true << true << true;
    QTest::newRow("many hashes") << QByteArray(50, '#') << false << false << true;
    QTest::newRow("lower-case writing") << QByteArray("writing flash") << false << false << false;
}

void TestAvrdudeOutput::markersLookAtOneChunk() {
    QFETCH(QByteArray, chunk);
    QFETCH(bool, writingStarted);
    QFETCH(bool, readingStarted);
    QFETCH(bool, progressMark);

    const AvrdudeProgress progress = readAvrdudeChunk(chunk);
    // Latin-1 serves as the expected decoding only because these chunks are pure ASCII; higher
    // bytes would come back as U+FFFD.
    QCOMPARE(progress.text, QString::fromLatin1(chunk));
    QCOMPARE(progress.writingStarted, writingStarted);
    QCOMPARE(progress.readingStarted, readingStarted);
    QCOMPARE(progress.progressMark, progressMark);
}

void TestAvrdudeOutput::lostConnection_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("lost");

    QTest::newRow("Linux") << "avrdude ser_recv() OS error: unable to read: Input/output error\n"
                           << true;
    QTest::newRow("macOS") << "avrdude: ser_recv(): read error: Device not configured\n" << true;
    QTest::newRow("device does not answer")
        << "avrdude stk500_recv() error: programmer is not responding\n"
        << false;
    // A port that could not be opened was never connected, so this is no lost connection.
    QTest::newRow("port missing from the start")
        << "avrdude OS error: cannot open port /dev/ttyACM0: No such file or directory\n"
        << false;
}

// Whatever the exit status: avrdude exits with 1 when the flash cannot be read back afterwards.
void TestAvrdudeOutput::lostConnection() {
    QFETCH(QString, log);
    QFETCH(bool, lost);

    QCOMPARE(reportsLostConnection(log), lost);
}

void TestAvrdudeOutput::syncAttempts_data() {
    QTest::addColumn<QByteArray>("chunk");
    // 0 for none.
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("of");

    // avrdude 7.1's own lines while the device does not answer.
    const QByteArray notResponding = "avrdude stk500_recv() error: programmer is not responding\n";
    // A template: replace() changes a QByteArray in place, so each row fills in %1 on a copy.
    const QByteArray attempt = "avrdude stk500_getsync() warning: attempt %1 of 10: not in sync: "
                               "resp=0x00\n";
    QTest::newRow("first attempt")
        << notResponding + QByteArray(attempt).replace("%1", "1") << 1 << 10;
    QTest::newRow("two numbers") << QByteArray(attempt).replace("%1", "10") << 10 << 10;
    // Attempts 3 and 4 arrive together and the later one, 4 of 10, is reported.
    QTest::newRow("the last of two in one chunk")
        << QByteArray(attempt).replace("%1", "3") + QByteArray(attempt).replace("%1", "4") << 4
        << 10;
    QTest::newRow("no attempt") << notResponding << 0 << 0;
    QTest::newRow("cut before the count") << QByteArray("warning: attempt 3 o") << 0 << 0;
    // The total may be the start of "10", so with nothing after its digits the attempt is dropped
    // rather than read as 3 of 1.
    QTest::newRow("cut inside the total") << QByteArray("attempt 3 of 1") << 0 << 0;
    QTest::newRow("the word alone") << QByteArray("attempt to write") << 0 << 0;
}

// The attempt is read from this chunk alone, as the markers are.
void TestAvrdudeOutput::syncAttempts() {
    QFETCH(QByteArray, chunk);
    QFETCH(int, number);
    QFETCH(int, of);

    const std::optional<SyncAttempt> attempt = readAvrdudeChunk(chunk).syncAttempt;
    // A number of 0 in the row stands for no attempt at all; the total is then not compared.
    QCOMPARE(attempt.has_value(), number != 0);
    if (attempt)
        QCOMPARE(*attempt, (SyncAttempt{number, of}));
}

void TestAvrdudeOutput::bytesAboveAsciiAreReplaced() {
    // The explicit length 4 keeps the bytes after the embedded NUL. The NUL survives, and the two
    // bytes of one UTF-8 letter become two replacement characters, so decoding goes byte by byte.
    QCOMPARE(decodeAvrdudeOutput(QByteArray("a\0\xc3\xa9", 4)),
             QString::fromUtf16(u"a\0\uFFFD\uFFFD", 4));
    // The byte 0xff breaks up "Writing", so no marker is found, but the # still counts as
    // progress. 0x7f is ASCII and stays as it is.
    const AvrdudeProgress progress = readAvrdudeChunk(QByteArray("Wri\xffting\x80 | \x7f#"));
    QCOMPARE(progress.text, QStringLiteral("Wri\uFFFDting\uFFFD | \x7f#"));
    QVERIFY(!progress.writingStarted);
    QVERIFY(progress.progressMark);
}

void TestAvrdudeOutput::avrdudeVersion_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("version");

    QTest::newRow("avrdude -v") << u"\navrdude: Version 7.1\n         Copyright"_s << u"7.1"_s;
    QTest::newRow("the programmer's versions are not avrdude's")
        << u"         Hardware Version: 128\n         Firmware Version: 8.0\n"_s << QString();
    // The first line is passed over because "avrdude:" does not begin it, and the search goes on
    // to the second, whose version is taken whole, with its suffix.
    QTest::newRow("not at a line's start")
        << u"x avrdude: Version 9\navrdude: Version 7.0-20220508\n"_s << u"7.0-20220508"_s;
    QTest::newRow("no log") << QString() << QString();
}

void TestAvrdudeOutput::avrdudeVersion() {
    QFETCH(QString, log);
    QFETCH(QString, version);

    QCOMPARE(avrdudeVersionIn(log), version);
}

QTEST_GUILESS_MAIN(TestAvrdudeOutput)
#include "tst_avrdudeoutput.moc"
