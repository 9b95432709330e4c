/*
 * Checks the functions that choose what a wizard page shows: the detection result from the port
 * lists before and after, the writing page's variant and texts from the write's outcome, and the
 * button row from the step, the enabled flags and the device search. Each _data() function fills a
 * table, and Qt Test runs the function of the same name once per row. Inputs are plain values or a
 * WizardState filled in by hand, so neither a window nor a running wizard is needed.
 */
#include "wizard/buttonlayout.h"
#include "wizard/pagevariants.h"
#include "wizard/wizardstate.h"
#include "write/firmwarewriter.h"

#include <QTest>

using namespace pemora;
using Kind = ButtonRowElement::Kind;

class TestPageVariants : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Success means exactly one entry more than before, whatever the entries are. Going from A, B
    // to B, C, D is 2 to 3 and succeeds although A vanished; A to A, B, C is 1 to 3 and fails; A
    // to B fails although B is new.
    void detectionVariantFollowsTheCountsOnly_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("success");
        QTest::newRow("both empty") << QStringList{} << QStringList{} << false;
        QTest::newRow("one new") << QStringList{"A"} << QStringList{"A", "B"} << true;
        QTest::newRow("one vanished, two new")
            << QStringList{"A", "B"} << QStringList{"B", "C", "D"} << true;
        QTest::newRow("two more") << QStringList{"A"} << QStringList{"A", "B", "C"} << false;
        QTest::newRow("same count") << QStringList{"A"} << QStringList{"B"} << false;
        QTest::newRow("fewer") << QStringList{"A", "B"} << QStringList{"A"} << false;
    }
    void detectionVariantFollowsTheCountsOnly() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, success);
        // Compared as a bool, so the rows marked false accept any variant other than Success.
        QCOMPARE(detectionVariant(before, after) == DetectionVariant::Success, success);
    }

    // Only an exit status other than 0 makes the failure page: not a write still running or not yet
    // begun, not one that ended before avrdude could decide or that ended avrdude itself, and not a
    // clean exit whose log names a failure (the normal page then says which).
    void writingVariantFollowsTheExitStatus_data() {
        QTest::addColumn<std::optional<WriteOutcome>>("outcome");
        QTest::addColumn<bool>("normal");
        const auto exited = [](int code, AvrdudeResult result) {
            WriteOutcome outcome;
            outcome.ending = WriteOutcome::Ending::AvrdudeExited;
            outcome.exitStatus = code;
            outcome.avrdude.result = result;
            return std::optional<WriteOutcome>(outcome);
        };
        // Leaves the exit status and the avrdude result at their defaults, so these rows rest on
        // the ending alone.
        const auto endedBefore = [](WriteOutcome::Ending ending) {
            WriteOutcome outcome;
            outcome.ending = ending;
            return std::optional<WriteOutcome>(outcome);
        };
        QTest::newRow("nothing written yet") << std::optional<WriteOutcome>() << true;
        QTest::newRow("clean exit") << exited(0, AvrdudeResult::Succeeded) << true;
        // Exit status 0 outweighs the result read from the log, so this stays on the normal page.
        QTest::newRow("clean exit, lost USB connection in the log")
            << exited(0, AvrdudeResult::UsbConnectionLost) << true;
        QTest::newRow("failure") << exited(1, AvrdudeResult::Failed) << false;
        // A negative status counts as a failure too while the ending is AvrdudeExited. The stopped
        // rows below carry -15 and still give the normal page, because their ending differs.
        QTest::newRow("negative") << exited(-9, AvrdudeResult::Failed) << false;
        QTest::newRow("ended early") << endedBefore(WriteOutcome::Ending::Early) << true;
        QTest::newRow("no port") << endedBefore(WriteOutcome::Ending::NoPort) << true;
        // avrdude was stopped, so its exit status says nothing: the normal page names the cause.
        const auto stoppedFor = [](WriteOutcome::Ending ending) {
            WriteOutcome outcome;
            outcome.ending = ending;
            outcome.exitStatus = -15;
            outcome.avrdude.result = AvrdudeResult::Failed;
            return std::optional<WriteOutcome>(outcome);
        };
        QTest::newRow("port gone") << stoppedFor(WriteOutcome::Ending::PortGone) << true;
        QTest::newRow("silent") << stoppedFor(WriteOutcome::Ending::Silent) << true;
    }
    void writingVariantFollowsTheExitStatus() {
        QFETCH(std::optional<WriteOutcome>, outcome);
        QFETCH(bool, normal);
        QCOMPARE(writingVariant(outcome) == WritingVariant::Normal, normal);

        // The page's title and bold line, which the write's report repeats.
        WizardState state;
        // Placeholder texts show where the page takes its words from: the normal variant passes
        // the state's texts through, the failure variant replaces both with fixed ones.
        state.writeHeaderText = QStringLiteral("title");
        state.writeMessage = QStringLiteral("message");
        state.writeOutcome = outcome;
        QCOMPARE(writingPageTitle(state),
                 normal ? QStringLiteral("title") : QStringLiteral("書き込み失敗"));
        QCOMPARE(writingPageResult(state),
                 normal ? QStringLiteral("message")
                        : QStringLiteral("ファームウェアの書き込みに失敗しました。"));
    }

    // The steps treat the flags differently. The first page has no back button even with
    // backEnabled true, the preparation page enables it even with false, the writing page follows
    // the flag, and the last page shows an enabled finish button although both flags are false.
    void buttonRowPerStep_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("nextEnabled");
        QTest::addColumn<bool>("backEnabled");
        QTest::addColumn<QList<ButtonRowElement>>("expected");
        const ButtonRowElement gap{Kind::Gap};
        QTest::newRow("first") << Step::Introduction << true << true
                               << QList<ButtonRowElement>{gap, {Kind::Next, true}};
        QTest::newRow("preparation ignores backEnabled")
            << Step::Preparation << true << false
            << QList<ButtonRowElement>{{Kind::Back, true}, gap, {Kind::Next, true}};
        QTest::newRow("failed detection")
            << Step::Detection << false << true
            << QList<ButtonRowElement>{{Kind::Back, true}, gap, {Kind::Next, false}};
        QTest::newRow("writing in progress")
            << Step::Writing << false << false
            << QList<ButtonRowElement>{{Kind::Back, false}, gap, {Kind::Next, false}};
        // After a finished write the way on opens while the way back stays shut: the row keeps
        // both buttons and differs from the one in progress only in Next.
        QTest::newRow("written") << Step::Writing << true << false
                                 << QList<ButtonRowElement>{
                                        {Kind::Back, false}, gap, {Kind::Next, true}};
        QTest::newRow("end") << Step::End << false << false
                             << QList<ButtonRowElement>{{Kind::Finish, true}};
    }
    void buttonRowPerStep() {
        QFETCH(Step, step);
        QFETCH(bool, nextEnabled);
        QFETCH(bool, backEnabled);
        QFETCH(QList<ButtonRowElement>, expected);
        // The lists are compared element by element, so the order of the buttons and the place of
        // the gap count as well.
        QCOMPARE(buttonRowFor(step, nextEnabled, backEnabled), expected);
    }

    // The press on the connection page goes on while the wizard looks for the device's port, so
    // nothing can be pressed; the watch on the detection page leaves its buttons as they are.
    void buttonRowDuringTheSearch_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<DeviceSearch>("search");
        QTest::addColumn<QList<ButtonRowElement>>("expected");
        const ButtonRowElement gap{Kind::Gap};
        // Next is disabled here although the test sets nextEnabled to true for this row, so it is
        // the search that shuts the button.
        QTest::newRow("looking") << Step::Connection << DeviceSearch::Looking
                                 << QList<ButtonRowElement>{
                                        {Kind::Back, false}, gap, {Kind::Next, false}};
        // Next is disabled through nextEnabled, which the test sets to false for this row only;
        // Back stays enabled during the watch.
        QTest::newRow("watching") << Step::Detection << DeviceSearch::Watching
                                  << QList<ButtonRowElement>{
                                         {Kind::Back, true}, gap, {Kind::Next, false}};
        QTest::newRow("idle") << Step::Connection << DeviceSearch::Idle
                              << QList<ButtonRowElement>{
                                     {Kind::Back, true}, gap, {Kind::Next, true}};
    }
    void buttonRowDuringTheSearch() {
        QFETCH(Step, step);
        QFETCH(DeviceSearch, search);
        QFETCH(QList<ButtonRowElement>, expected);
        WizardState state;
        state.currentStep = step;
        state.deviceSearch = search;
        // False for Watching alone. Looking and Idle both run on the connection page with true, so
        // the difference between their rows comes from deviceSearch. backEnabled keeps its default
        // throughout.
        state.nextEnabled = search != DeviceSearch::Watching;
        // This overload takes the whole state, which is how the search reaches the choice; the one
        // tested above sees only the step and the two flags.
        QCOMPARE(buttonRowFor(state), expected);
    }
};

// Nothing here creates a widget, so an application object without a GUI is enough and the test
// runs without a display.
QTEST_GUILESS_MAIN(TestPageVariants)
#include "tst_pagevariants.moc"
