/*
 * Runs firmware writes against a shell script in avrdude's place and checks what they leave in the
 * wizard state, the log and on the console. A test gets a fresh work directory and a WizardFlow
 * without widgets, stages configuration, firmware and script, and usually runs the write coroutine
 * to its end before reading the state. A write first waits for the flow's staging, then starts
 * avrdude and judges it by both exit status and output. The script records its arguments in a
 * file, so a missing "arguments" file shows that avrdude was not started.
 */
#include "avrdude/avrdudecommand.h"
#include "common/error.h"
#include "common/sharedvariables.h"
#include "common/tasks.h"
#include "consolecapture.h"
#include "payload/assetnames.h"
#include "payload/staging.h"
#include "payload/workdirectory.h"
#include "scriptfile.h"
#include "taskoutcome.h"
#include "wizard/wizardflow.h"
#include "workdirectory.h"
#include "write/firmwarewriter.h"
#include "writerresults.h"
#include "writingtexts.h"

#include <QCoroSignal>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

using namespace pemora;
using namespace pemora::test;

namespace {

// The plain contents. They are handed to writePayload() for staging, and outcomes() expects to
// read exactly the same bytes from the files avrdude was told to use.
const QByteArray clearConfiguration = "# avrdude configuration of the test\n";
const QByteArray clearFirmware = ":00000001FF\n";
const QString port = QStringLiteral("/dev/ttyACM0");

// The marks come in one write: how many chunks separate writes make depends on timing.
const QByteArray successfulRun = "printf 'avrdude: Version 7.1\\n' >&2\n"
                                 "echo 'standard output is not read'\n"
                                 "printf 'Writing | ' >&2\n"
                                 "printf '########' >&2\n"
                                 "printf ' | 100%% 0.10s\\n\\navrdude done.  Thank you.\\n' >&2\n";

bool stagePayloads() {
    return test::WorkDirectory::writePayload(avrdudeConfAssetName, clearConfiguration) &&
           test::WorkDirectory::writePayload(firmwareAssetName, clearFirmware);
}

// The stand-in avrdude, staged as the real one is: not yet executable.
bool stageAvrdude(const QByteArray &script) {
    // The recorder comes before the script's own commands, so the arguments are on disk even if
    // the script fails or is killed. Staging again replaces the script, which
    // stepThreeStartsTheWriteAndReturns() relies on.
    return test::writeScript(test::WorkDirectory::avrdudeFolder() + QStringLiteral("avrdude"),
                             test::argumentRecorder("arguments") + script, false);
}

// Opens once the event loop runs. A signal of its own rather than QTimer::timeout: QCoro's signal
// awaiter binds every argument of the signal, and a private signal's tag argument is emitted as a
// null pointer, which UBSan rightly reports.
class Gate : public QObject {
    Q_OBJECT

public:
    void openSoon() { QTimer::singleShot(0, this, &Gate::opened); }

Q_SIGNALS:
    void opened();
};

// The script is taken by value because the coroutine is still suspended after the caller's
// expression has ended. The gate is a reference and has to outlive the wait.
QCoro::Task<> stageWhenOpened(Gate &gate, QByteArray script) {
    // A signal emitted while nobody waits is lost, so the coroutine must have got here before the
    // gate opens.
    co_await qCoro(&gate, &Gate::opened);
    // QVERIFY contains a plain return, which a coroutine may not have; an exception reports the
    // failure through the staging run.
    if (!stagePayloads() || !stageAvrdude(script))
        throw Error(QStringLiteral("staging in the test failed"));
}

} // namespace

class TestFirmwareWrite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void outcomes_data();
    void outcomes();
    void earlyEnds_data();
    void earlyEnds();
    void portNameReachesAvrdudeUnchanged();
    void writeWaitsForStaging();
    void stopBeforeAvrdudeEndsTheWriteAtOnce();
    void failedStagingGivesItsCause();
    void stepThreeStartsTheWriteAndReturns();

private:
    // The writing page as the step-3 action leaves it.
    void prepareForWrite();
    FirmwareWriter &writer() { return m_wizard->writer(); }
    const WizardState &state() const { return m_wizard->state(); }

    // Declared first and so destroyed last: the flow works on files in this directory.
    std::unique_ptr<test::WorkDirectory> m_work;
    std::unique_ptr<WizardFlow> m_wizard;
};

// The directory has to be in place before the flow that uses it is created.
void TestFirmwareWrite::init() {
    m_work = std::make_unique<test::WorkDirectory>();
    QVERIFY(m_work->isValid());
    m_wizard = std::make_unique<WizardFlow>();
    prepareForWrite();
}

// The flow goes first, while its work directory still exists.
void TestFirmwareWrite::cleanup() {
    m_wizard.reset();
    m_work.reset();
}

// The ratio 0.4 is the baseline for the expected values: a write that ends before avrdude starts
// leaves it there, and avrdude's progress output raises it.
void TestFirmwareWrite::prepareForWrite() {
    m_wizard->update([](WizardState &state) {
        state.currentStep = Step::Writing;
        state.progressRatio = 0.4;
        state.writeHeaderText = QStringLiteral("書き込み中");
        state.nextEnabled = false;
        state.backEnabled = false;
    });
}

// The expected ratio follows the output from the starting 0.4: "Writing | " brings it to 0.5, and
// a chunk with marks adds 0.01. Eight marks in one chunk thus give 0.51, as a single mark does;
// output without a progress line leaves 0.4.
void TestFirmwareWrite::outcomes_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("returnCode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logHolds");
    QTest::addColumn<double>("ratio");

    QTest::newRow("success") << successfulRun << "0" << successTitle << successMessage
                             << "avrdude done." << 0.51;
    QTest::newRow("exit 1") << QByteArray("printf 'avrdude: stk500_recv(): programmer is not "
                                          "responding\\n' >&2\nexit 1\n")
                            << "1" << failureTitle << startOver << "programmer is not responding"
                            << 0.4;
    // Exit status 0 is not enough: an error message in the output makes the write a failure,
    // though the return code shown is still 0.
    QTest::newRow("exit 0 with error")
        << QByteArray(
               "printf 'Writing | #' >&2\nprintf 'avrdude: error: page write failed\\n' >&2\n")
        << "0" << failureTitle << startOver << "error: page write" << 0.51;
    // Octal 377 is a byte that cannot occur in UTF-8. It shows up in the log as the replacement
    // character U+FFFD, and the write still succeeds.
    QTest::newRow("byte 0xFF in the output")
        << QByteArray("printf 'Writing | \\377#\\n' >&2\n") << "0" << successTitle << successMessage
        << QStringLiteral("Writing | \uFFFD#") << 0.51;
    // Death by a signal is shown as the negative signal number, -9 for KILL.
    QTest::newRow("killed by a signal") << QByteArray("printf 'Writing | ' >&2\nkill -KILL $$\n")
                                        << "-9" << failureTitle << startOver << "Writing | " << 0.5;
}

void TestFirmwareWrite::outcomes() {
    QFETCH(QByteArray, script);
    QFETCH(QString, returnCode);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, logHolds);
    QFETCH(double, ratio);
    QVERIFY(stagePayloads());
    QVERIFY(stageAvrdude(script));

    ConsoleCapture console;
    const QString error = test::runToEnd(writer().write(port)).error;
    const QString printed = console.text();

    QCOMPARE(error, QString());
    // The buttons and the closing console message follow from the title: success opens next,
    // failure opens back.
    const bool succeeded = title == successTitle;
    QCOMPARE(test::returnCodeOf(state()), returnCode);
    QVERIFY2(writer().log().contains(logHolds), qPrintable(writer().log().text()));
    // The return code comes last in the log, after whatever avrdude has printed.
    QVERIFY(writer().log().text().endsWith(QStringLiteral("\nReturn Code:") + returnCode));
    QCOMPARE(state().writeHeaderText, title);
    QCOMPARE(state().writeMessage, message);
    QCOMPARE(state().nextEnabled, succeeded);
    QCOMPARE(state().backEnabled, !succeeded);
    QVERIFY2(qFuzzyCompare(state().progressRatio, ratio),
             qPrintable(QString::number(state().progressRatio)));
    QVERIFY(printed.contains("DEBUG: Uploading firmware.\n"));
    QCOMPARE(printed.contains("DEBUG: Upload firmware. Done.\n"), succeeded);
    // avrdude found its files decrypted under the names it was given.
    QCOMPARE(test::WorkDirectory::readFile(QStringLiteral("avrdude.conf")), clearConfiguration);
    QCOMPARE(test::WorkDirectory::readFile(QStringLiteral("Pemora01_V1200.hex")), clearFirmware);
}

// firmwarePayload also selects what is broken: empty leaves the staging intact, the two names in
// angle brackets remove a file, and other text replaces the firmware payload. The uploading column
// shows the order inside a write: a bad payload ends it before the upload is announced, a missing
// port or an avrdude that cannot be made runnable only afterwards.
void TestFirmwareWrite::earlyEnds_data() {
    QTest::addColumn<QByteArray>("firmwarePayload");
    QTest::addColumn<std::optional<QString>>("portName");
    QTest::addColumn<QString>("logHolds");
    QTest::addColumn<bool>("uploading");

    QTest::newRow("no port") << QByteArray() << std::optional<QString>() << noPortLog << true;
    QTest::newRow("firmware payload missing")
        << QByteArray("<missing>") << std::optional<QString>(port) << QString() << false;
    QTest::newRow("firmware payload corrupt") << QByteArray("not an encrypted payload")
                                              << std::optional<QString>(port) << QString() << false;
    // Nothing to make runnable: the write says so, and does not leave avrdude to fail for it.
    QTest::newRow("avrdude cannot be made runnable")
        << QByteArray("<avrdude missing>") << std::optional<QString>(port)
        << QStringLiteral("avrdude could not be made runnable") << true;
}

// Starts from a complete staging and then takes one thing away, so the write can fail for that
// reason alone.
void TestFirmwareWrite::earlyEnds() {
    QFETCH(QByteArray, firmwarePayload);
    QFETCH(std::optional<QString>, portName);
    QFETCH(QString, logHolds);
    QFETCH(bool, uploading);
    QVERIFY(stagePayloads());
    QVERIFY(stageAvrdude(successfulRun));
    if (firmwarePayload == "<missing>")
        QVERIFY(QFile::remove(test::WorkDirectory::avrdudeFolder() + firmwareAssetName));
    else if (firmwarePayload == "<avrdude missing>")
        QVERIFY(QFile::remove(test::WorkDirectory::avrdudeFolder() + QStringLiteral("avrdude")));
    else if (!firmwarePayload.isEmpty())
        QVERIFY(test::WorkDirectory::writeFile(firmwareAssetName, firmwarePayload));

    ConsoleCapture console;
    const QString error = test::runToEnd(writer().write(portName)).error;
    const QString printed = console.text();

    QCOMPARE(error, QString());

    QVERIFY2(writer().log().contains(logHolds), qPrintable(writer().log().text()));
    // Needed beside the check above, since any text contains the empty string that two rows
    // expect.
    QVERIFY2(writer().log().text().size() > 0, "the log tells why the write ended");
    // No return code and an unchanged ratio: avrdude did not run, so there is nothing to report
    // from it.
    QCOMPARE(test::returnCodeOf(state()), QString());
    QCOMPARE(state().writeHeaderText, errorTitle);
    QCOMPARE(state().writeMessage, startOver);
    QCOMPARE(state().backEnabled, true);
    QCOMPARE(state().nextEnabled, false);
    QCOMPARE(state().progressRatio, 0.4);
    QCOMPARE(printed.contains("DEBUG: Uploading firmware.\n"), uploading);
    QVERIFY(!QFileInfo::exists(test::WorkDirectory::avrdudeFolder() + QStringLiteral("arguments")));
    if (!portName)
        QCOMPARE(writer().log().text(), noPortLog);
}

void TestFirmwareWrite::portNameReachesAvrdudeUnchanged() {
    // Holds a space, a quote and three shell forms of "touch x". Read by a shell, the name would
    // be split or would create a file called x; handed over as one argument, it stays plain text.
    const QString trickyPort = QStringLiteral("/dev/tty a'b $(touch x)`touch x`;touch x");
    QVERIFY(stagePayloads());
    QVERIFY(stageAvrdude(successfulRun));

    QCOMPARE(test::runToEnd(writer().write(trickyPort)).error, QString());

    QStringList expected{QStringLiteral("-Cavrdude.conf"),
                         QStringLiteral("-v"),
                         QStringLiteral("-patmega3208"),
                         QStringLiteral("-carduino"),
                         QStringLiteral("-P") + trickyPort,
                         QStringLiteral("-b115200"),
                         QStringLiteral("-D"),
                         QStringLiteral("-Uflash:w:Pemora01_V1200.hex:i")};
    // avrdude reads the flash back and compares unless the build turned that off.
    if (builtInVerification() == Verification::Off)
        expected.insert(2, QStringLiteral("-V"));
    QCOMPARE(
        test::recordedArguments(test::WorkDirectory::avrdudeFolder() + QStringLiteral("arguments")),
        expected);
    // A file x in either folder would show that part of the name was run as a command.
    QVERIFY(!QFileInfo::exists(test::WorkDirectory::avrdudeFolder() + QStringLiteral("x")));
    QVERIFY(!QFileInfo::exists(workDirectory() + QStringLiteral("x")));
    QCOMPARE(state().writeHeaderText, successTitle);
}

void TestFirmwareWrite::writeWaitsForStaging() {
    // Nothing is staged until the gate opens, which can only happen once the write has started
    // and the event loop runs: a write that did not wait would find no payload and fail.
    Gate gate;
    // The staging runs up to the gate and is suspended there, so it is already under way when the
    // write begins.
    startDetached(
        [this, &gate] { return m_wizard->staging().run(stageWhenOpened(gate, successfulRun)); });
    // Only queues the opening. It takes effect in the event loop that runToEnd() runs, and by then
    // write() has been called.
    gate.openSoon();

    QCOMPARE(test::runToEnd(writer().write(port)).error, QString());

    QCOMPARE(state().writeHeaderText, successTitle);
    QCOMPARE(test::returnCodeOf(state()), QStringLiteral("0"));
}

// A write stopped before its avrdude starts, here while it waits for staging, has touched nothing
// of the device: it ends at once, as stopped, however long what it waits for would take, and its
// remaining steps do nothing: avrdude does not start once staging is done.
void TestFirmwareWrite::stopBeforeAvrdudeEndsTheWriteAtOnce() {
    Gate gate;
    startDetached(
        [this, &gate] { return m_wizard->staging().run(stageWhenOpened(gate, successfulRun)); });
    // Collects each finished() signal, to show that a stopped write reports its end once and not
    // again when its coroutine resumes.
    QList<WriteOutcome::Ending> endings;
    connect(&writer(), &FirmwareWriter::finished, this,
            [&endings](const WriteOutcome &outcome) { endings.append(outcome.ending); });
    QCoro::Task<WriteOutcome> write = writer().write(port);
    // Already true without the event loop having run: write() goes ahead by itself up to its wait
    // for staging.
    QVERIFY(writer().inProgress());

    QVERIFY(writer().stop());

    // finished() has been emitted inside stop(), as no events were processed in between.
    QCOMPARE(endings.size(), 1);
    QVERIFY(endings.first() == WriteOutcome::Ending::Stopped);
    QVERIFY(!writer().inProgress());
    // Lets the staging finish, so the stopped coroutine wakes up and runs through its remaining
    // steps. The checks after it show that these start no avrdude and report no second end.
    gate.openSoon();
    QCOMPARE(test::runToEnd(std::move(write)).error, QString());
    QCOMPARE(endings.size(), 1);
    QVERIFY(!QFileInfo::exists(test::WorkDirectory::avrdudeFolder() + QStringLiteral("arguments")));
    QCOMPARE(test::returnCodeOf(state()), QString());
    QVERIFY(!writer().running());
}

// The files a failed staging left behind would only make the write report a symptom ("Input file
// not found."); the page's log and the console name the cause instead.
void TestFirmwareWrite::failedStagingGivesItsCause() {
    const QString cause = QStringLiteral("Cannot write %1: No space left on device")
                              .arg(test::WorkDirectory::avrdudeFolder() + firmwareAssetName);
    // The message is a parameter and not a capture, because parameters are copied into the
    // coroutine while captures would go with the temporary lambda. The co_return is not reached,
    // but it makes the lambda a coroutine; without it the error would be thrown by the call itself
    // and not through the task.
    QCOMPARE(test::runToEnd(m_wizard->staging().run([](QString message) -> QCoro::Task<> {
                 throw Error(message);
                 co_return;
             }(cause)))
                 .error,
             cause);

    ConsoleCapture console;
    QCOMPARE(test::runToEnd(writer().write(port)).error, QString());
    const QStringList printed = console.lines();

    // The log holds the cause and nothing else, although the files a write needs are missing as
    // well.
    QCOMPARE(writer().log().text(), cause);
    QVERIFY(printed.contains(QStringLiteral("DEBUG: The write ended early: ") + cause));
    QCOMPARE(state().writeHeaderText, errorTitle);
    QVERIFY(state().backEnabled);

    // A staging run that succeeds afterwards clears it.
    QVERIFY(stagePayloads());
    QVERIFY(stageAvrdude(successfulRun));
    // The files are already in place, so this run has nothing to do; its success alone clears the
    // remembered cause.
    QCOMPARE(test::runToEnd(m_wizard->staging().run([]() -> QCoro::Task<> { co_return; }())).error,
             QString());
    // The failed write has left its error title and an enabled back button; the next one starts
    // from the usual state.
    prepareForWrite();
    QCOMPARE(test::runToEnd(writer().write(port)).error, QString());
    QCOMPARE(state().writeHeaderText, successTitle);
}

void TestFirmwareWrite::stepThreeStartsTheWriteAndReturns() {
    QVERIFY(stagePayloads());
    QVERIFY(stageAvrdude(successfulRun));
    // An earlier write that failed leaves its log, its exit status and its outcome.
    QVERIFY(stageAvrdude("printf 'programmer is not responding\\n' >&2\nexit 1\n"));
    QCOMPARE(test::runToEnd(writer().write(port)).error, QString());
    QCOMPARE(test::returnCodeOf(state()), QStringLiteral("1"));
    QVERIFY(state().writeOutcome);
    // The user goes back and through the steps again.
    m_wizard->handleBack();
    QVERIFY(stageAvrdude(successfulRun));
    m_wizard->update([](WizardState &state) {
        // Title and buttons are set to what a failed write leaves, so the checks below show that
        // the step change resets them.
        state.currentStep = Step::Detection;
        state.devicePort = port;
        state.writeHeaderText = failureTitle;
        state.backEnabled = true;
        state.nextEnabled = true;
    });

    // This flow keeps its own step action, so moving on from detection starts a write and returns
    // while it is still running.
    m_wizard->handleNext();

    QCOMPARE(state().currentStep, Step::Writing);
    // No events are processed between handleNext() and these checks, so they see the state before
    // avrdude can have added anything: the earlier log, return code, outcome and message are gone.
    QCOMPARE(writer().log().text(), QString());
    QCOMPARE(test::returnCodeOf(state()), QString());
    QVERIFY(!state().writeOutcome);
    QCOMPARE(state().writeHeaderText, QStringLiteral("書き込み中"));
    QCOMPARE(state().nextEnabled, false);
    QCOMPARE(state().backEnabled, false);
    QCOMPARE(state().writeMessage, QString());

    // No task is at hand to wait for, so the title is polled while the event loop carries the
    // write on, for up to 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(state().writeHeaderText, successTitle, 30000);
    QCOMPARE(state().nextEnabled, true);
    QVERIFY(writer().log().text().endsWith(QStringLiteral("\nReturn Code:0")));
}

// The generated .moc serves both classes with Q_OBJECT here, Gate as well as the test.
QTEST_MAIN(TestFirmwareWrite)
#include "tst_firmwarewrite.moc"
