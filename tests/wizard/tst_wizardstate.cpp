/*
 * Drives a WizardFlow without any window and checks how a press or a state change moves it from
 * one step to another. A test puts the state in place through set(), presses a button or calls
 * update(), then compares the state, the recorded step actions, the console lines and the number
 * of changed signals. Refreshes arrive through the event loop, so a test that counts them has to
 * deliver the posted events before it looks at the count.
 */
#include "consolecapture.h"
#include "wizard/wizardflow.h"
#include "write/firmwarewriter.h"

#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <stdexcept>

using pemora::Step;
using pemora::WizardFlow;
using pemora::WizardState;

class TestWizardState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so each row
    // starts with its own flow and an empty record.
    void init() {
        m_wizard = std::make_unique<WizardFlow>();
        m_actions.clear();
        // The step is recorded before the throw, so a failing action counts as run. m_failingStep
        // is read at the press, which lets a test choose the failing step after init().
        m_wizard->setStepAction([this](WizardFlow &, Step step) {
            m_actions.append(step);
            if (step == m_failingStep)
                throw std::runtime_error("action failed");
        });
        // One test object serves all the tests: a step left over from
        // failingActionEndsThePressWithoutAdvance() would make later presses throw.
        m_failingStep.reset();
    }

    void freshState() {
        QCOMPARE(state().currentStep, Step::Introduction);
        QCOMPARE(state().progressRatio, 0.1);
        QVERIFY(state().nextEnabled);
        // The flag is on although the first page ignores a back press; the page decides as well as
        // the flag.
        QVERIFY(state().backEnabled);
        QVERIFY(!state().showDetails);
        QVERIFY(!state().devicePort.has_value());
    }

    void stepTableListsTheStepsInOrder() {
        const QStringList titles{"はじめに", "準備", "接続", "検出", "書き込み", "終了"};
        // QCOMPARE leaves the function on a mismatch, so the loop never asks for an entry beyond a
        // shorter table.
        QCOMPARE(pemora::stepTable().size(), size_t(titles.size()));
        for (qsizetype index = 0; index < titles.size(); ++index) {
            const pemora::StepDefinition &definition = pemora::stepTable().at(size_t(index));
            QCOMPARE(pemora::stepIndex(definition.step), index);
            QCOMPARE(definition.title, titles.at(index));
            // Indexes count from 0 and page numbers from 1: the introduction has index 0 and page
            // number "1".
            QCOMPARE(pemora::pageNumber(definition.step), QString::number(index + 1));
        }
    }

    void nextRunsTheActionOfTheStepLeftThenAdvances_data() {
        QTest::addColumn<Step>("from");
        QTest::addColumn<Step>("to");
        // The console shows the index of the step being left, so detection prints 3, not its page
        // number 4.
        QTest::addColumn<QString>("printedIndex");
        QTest::newRow("introduction") << Step::Introduction << Step::Preparation << "0";
        QTest::newRow("detection") << Step::Detection << Step::Writing << "3";
        QTest::newRow("writing") << Step::Writing << Step::End << "4";
    }
    void nextRunsTheActionOfTheStepLeftThenAdvances() {
        QFETCH(Step, from);
        QFETCH(Step, to);
        QFETCH(QString, printedIndex);
        set([&](WizardState &state) { state.currentStep = from; });

        ConsoleCapture console;
        m_wizard->handleNext();

        QCOMPARE(state().currentStep, to);
        // Comparing the whole list also shows that the action ran just once, and with the step
        // left rather than the one reached.
        QCOMPARE(m_actions, QList<Step>{from});
        QCOMPARE(
            console.lines(),
            QStringList{QStringLiteral("DEBUG: Continue button clicked. State:") + printedIndex});
    }

    // A press counts only when its button is there and enabled at that moment: a click queued
    // before the page was redrawn must not act on the state the earlier press left.
    void pressesOfMissingOrDisabledButtonsDoNothing_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("nextEnabled");
        QTest::addColumn<bool>("backEnabled");
        // True presses the next button, false the back button.
        QTest::addColumn<bool>("next");
        // Both flags are on here, so only the page can be the reason the press is refused; in the
        // rows with the pressed button's flag off, the flag is enough.
        QTest::newRow("next on the end page") << Step::End << true << true << true;
        QTest::newRow("next disabled after a failed detection")
            << Step::Detection << false << true << true;
        QTest::newRow("next disabled while writing") << Step::Writing << false << false << true;
        QTest::newRow("back on the first page") << Step::Introduction << true << true << false;
        QTest::newRow("back disabled while writing") << Step::Writing << false << false << false;
        QTest::newRow("back on the end page") << Step::End << true << true << false;
    }
    void pressesOfMissingOrDisabledButtonsDoNothing() {
        QFETCH(Step, step);
        QFETCH(bool, nextEnabled);
        QFETCH(bool, backEnabled);
        QFETCH(bool, next);
        set([&](WizardState &state) {
            state.currentStep = step;
            state.nextEnabled = nextEnabled;
            state.backEnabled = backEnabled;
            // A back press that got through would set 0.1. On the first page the step would stay
            // the same either way, so this value is what gives it away.
            state.progressRatio = 0.7;
        });
        // Created after set() has delivered its own refresh, so it counts only what the press
        // causes.
        QSignalSpy refreshes(m_wizard.get(), &WizardFlow::changed);

        ConsoleCapture console;
        next ? m_wizard->handleNext() : m_wizard->handleBack();

        QCOMPARE(state().currentStep, step);
        QCOMPARE(state().progressRatio, 0.7);
        QCOMPARE(m_actions, QList<Step>());
        QCOMPARE(console.lines(), QStringList());
        // Without this a refresh still waiting in the queue would go unnoticed and the count would
        // be 0 regardless.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(refreshes.size(), 0);
    }

    void failingActionEndsThePressWithoutAdvance() {
        set([&](WizardState &state) { state.currentStep = Step::Connection; });
        m_failingStep = Step::Connection;
        QSignalSpy refreshes(m_wizard.get(), &WizardFlow::changed);

        // The action's exception leaves handleNext() and reaches the caller.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_wizard->handleNext());

        QCOMPARE(state().currentStep, Step::Connection);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(refreshes.size(), 0);
    }

    void backResetsOnlyTheNavigationAndTheWriteTexts_data() {
        QTest::addColumn<Step>("from");
        // Back leads to the introduction from each of these steps, not to the step before.
        QTest::newRow("preparation") << Step::Preparation;
        QTest::newRow("detection after a failed detection") << Step::Detection;
        QTest::newRow("writing after a failed write") << Step::Writing;
    }
    void backResetsOnlyTheNavigationAndTheWriteTexts() {
        QFETCH(Step, from);
        set([&](WizardState &state) {
            state.currentStep = from;
            state.portsBefore = {QStringLiteral("A")};
            state.portsAfter = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
            state.devicePort = QStringLiteral("C");
            state.progressRatio = 0.73;
            state.writeHeaderText = QStringLiteral("ファームウェアの書き込みに失敗しました");
            state.writeMessage = QStringLiteral("message");
            state.showDetails = true;
            state.nextEnabled = false;
            // Has to be on, or the press would be ignored and nothing reset.
            state.backEnabled = true;
            state.writeHint = QStringLiteral("hint");
            state.portNotice = QStringLiteral("notice");
        });

        m_wizard->handleBack();

        QCOMPARE(state().currentStep, Step::Introduction);
        QCOMPARE(state().progressRatio, 0.1);
        QCOMPARE(state().writeMessage, QString());
        QCOMPARE(state().writeHint, QString());
        QCOMPARE(state().portNotice, QString());
        QVERIFY(state().nextEnabled);
        // Everything else keeps its value until the steps take it anew.
        QCOMPARE(state().portsBefore, QStringList{QStringLiteral("A")});
        QCOMPARE(state().portsAfter.size(), 3);
        QCOMPARE(state().devicePort, std::optional<QString>(QStringLiteral("C")));
        QCOMPARE(state().writeHeaderText, QStringLiteral("ファームウェアの書き込みに失敗しました"));
        QVERIFY(state().showDetails);
        QVERIFY(state().backEnabled);
    }

    // Back is offered while avrdude runs only as long as it waits for the device: leaving stops
    // it before the wizard goes back, and the console says so.
    void backWhileAvrdudeWaitsStopsItFirst() {
        set([](WizardState &state) {
            state.currentStep = Step::Writing;
            state.nextEnabled = false;
            state.backEnabled = true;
        });
        QList<Step> stoppedOn;
        // Noting the step at the moment of the call proves the order: Writing means the wizard had
        // not gone back yet.
        m_wizard->writer().setStopper([&] {
            stoppedOn.append(state().currentStep);
            return true;
        });

        ConsoleCapture console;
        m_wizard->handleBack();
        const QStringList printed = console.lines();
        // The stopper refers to the local stoppedOn, while the writer lives on with m_wizard. It
        // is removed before the comparisons because a failing one returns at once.
        m_wizard->writer().setStopper({});

        QCOMPARE(stoppedOn, QList<Step>{Step::Writing});
        QCOMPARE(state().currentStep, Step::Introduction);
        QCOMPARE(printed, QStringList{QStringLiteral(
                              "DEBUG: Back button clicked while avrdude waits for the device: "
                              "avrdude is stopped; nothing was written.")});
    }

    void manyRequestsGiveOneRefresh() {
        QSignalSpy refreshes(m_wizard.get(), &WizardFlow::changed);
        for (int i = 0; i < 5; ++i)
            m_wizard->update([](WizardState &state) { state.progressRatio += 0.01; });
        // The sixth request in a row, this one without a change.
        m_wizard->requestRefresh();
        QVERIFY(refreshes.wait(1000));
        // wait() returns at the first signal; this gives a second refresh the chance to show up.
        QCoreApplication::processEvents();
        QCOMPARE(refreshes.size(), 1);
    }

    void failingChangeKeepsEarlierChangesAndSkipsRefresh() {
        QSignalSpy refreshes(m_wizard.get(), &WizardFlow::changed);
        // The change works on the live state, not on a copy, so the 0.3 set before the throw
        // stays.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_wizard->update([](WizardState &state) {
            state.progressRatio = 0.3;
            throw std::runtime_error("listing failed");
        }));
        QCOMPARE(state().progressRatio, 0.3);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(refreshes.size(), 0);
    }

private:
    const WizardState &state() const { return m_wizard->state(); }
    // Changes the state as the steps would have, and lets the refresh it asks for go by.
    void set(const std::function<void(WizardState &)> &changes) {
        m_wizard->update(changes);
        QCoreApplication::sendPostedEvents();
    }

    std::unique_ptr<WizardFlow> m_wizard;
    QList<Step> m_actions;
    // While empty it equals no step, so no action throws.
    std::optional<Step> m_failingStep;
};

// A QCoreApplication is enough for the posted events, so no display is needed.
QTEST_GUILESS_MAIN(TestWizardState)
#include "tst_wizardstate.moc"
