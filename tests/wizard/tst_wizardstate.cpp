#include "consolecapture.h"
#include "wizard/wizardstate.h"

#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <stdexcept>

using pemora::Step;
using pemora::WizardState;

class TestWizardState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_state = std::make_unique<WizardState>();
        m_actions.clear();
        m_state->setStepAction([this](WizardState &, Step step) {
            m_actions.append(step);
            if (step == m_failingStep)
                throw std::runtime_error("action failed");
        });
        m_failingStep.reset();
    }

    void freshState() {
        QCOMPARE(m_state->currentStep, Step::Introduction);
        QCOMPARE(m_state->progressRatio, 0.1);
        QVERIFY(m_state->nextEnabled);
        QVERIFY(m_state->backEnabled);
        QVERIFY(!m_state->showDetails);
        QVERIFY(!m_state->devicePort.has_value());
    }

    void stepTableListsTheStepsInOrder() {
        const QStringList titles{"はじめに", "準備", "接続", "検出", "書き込み", "終了"};
        QCOMPARE(pemora::stepTable().size(), size_t(titles.size()));
        for (qsizetype index = 0; index < titles.size(); ++index) {
            const pemora::StepDefinition &definition = pemora::stepTable().at(size_t(index));
            QCOMPARE(pemora::stepIndex(definition.step), index);
            QCOMPARE(definition.title, titles.at(index));
            QCOMPARE(pemora::pageNumber(definition.step), QString::number(index + 1));
        }
    }

    void nextRunsTheActionOfTheStepLeftThenAdvances_data() {
        QTest::addColumn<Step>("from");
        QTest::addColumn<Step>("to");
        QTest::addColumn<QString>("printedIndex");
        QTest::newRow("introduction") << Step::Introduction << Step::Preparation << "0";
        QTest::newRow("detection") << Step::Detection << Step::Writing << "3";
        QTest::newRow("writing") << Step::Writing << Step::End << "4";
    }
    void nextRunsTheActionOfTheStepLeftThenAdvances() {
        QFETCH(Step, from);
        QFETCH(Step, to);
        QFETCH(QString, printedIndex);
        m_state->currentStep = from;

        ConsoleCapture console;
        m_state->handleNext();

        QCOMPARE(m_state->currentStep, to);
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
        QTest::addColumn<bool>("next");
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
        m_state->currentStep = step;
        m_state->nextEnabled = nextEnabled;
        m_state->backEnabled = backEnabled;
        m_state->progressRatio = 0.7;
        QSignalSpy rebuilds(m_state.get(), &WizardState::rebuild);

        ConsoleCapture console;
        next ? m_state->handleNext() : m_state->handleBack();

        QCOMPARE(m_state->currentStep, step);
        QCOMPARE(m_state->progressRatio, 0.7);
        QCOMPARE(m_actions, QList<Step>());
        QCOMPARE(console.lines(), QStringList());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rebuilds.size(), 0);
    }

    void failingActionEndsThePressWithoutAdvance() {
        m_state->currentStep = Step::Connection;
        m_failingStep = Step::Connection;
        QSignalSpy rebuilds(m_state.get(), &WizardState::rebuild);

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_state->handleNext());

        QCOMPARE(m_state->currentStep, Step::Connection);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rebuilds.size(), 0);
    }

    void backResetsOnlyTheNavigationAndTheWriteTexts_data() {
        QTest::addColumn<Step>("from");
        QTest::newRow("preparation") << Step::Preparation;
        QTest::newRow("detection after a failed detection") << Step::Detection;
        QTest::newRow("writing after a failed write") << Step::Writing;
    }
    void backResetsOnlyTheNavigationAndTheWriteTexts() {
        QFETCH(Step, from);
        m_state->currentStep = from;
        m_state->portsBefore = {QStringLiteral("A")};
        m_state->portsAfter = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        m_state->devicePort = QStringLiteral("C");
        m_state->progressRatio = 0.73;
        m_state->writeHeaderText = QStringLiteral("ファームウェアの書き込みに失敗しました");
        m_state->writeMessage = QStringLiteral("message");
        m_state->showDetails = true;
        m_state->nextEnabled = false;
        m_state->backEnabled = true;
        m_state->writeHint = QStringLiteral("hint");
        m_state->portNotice = QStringLiteral("notice");

        m_state->handleBack();

        QCOMPARE(m_state->currentStep, Step::Introduction);
        QCOMPARE(m_state->progressRatio, 0.1);
        QCOMPARE(m_state->writeMessage, QString());
        QCOMPARE(m_state->writeHint, QString());
        QCOMPARE(m_state->portNotice, QString());
        QVERIFY(m_state->nextEnabled);
        // Everything else keeps its value until the steps take it anew.
        QCOMPARE(m_state->portsBefore, QStringList{QStringLiteral("A")});
        QCOMPARE(m_state->portsAfter.size(), 3);
        QCOMPARE(m_state->devicePort, std::optional<QString>(QStringLiteral("C")));
        QCOMPARE(m_state->writeHeaderText,
                 QStringLiteral("ファームウェアの書き込みに失敗しました"));
        QVERIFY(m_state->showDetails);
        QVERIFY(m_state->backEnabled);
    }

    void manyRequestsGiveOneRebuild() {
        QSignalSpy rebuilds(m_state.get(), &WizardState::rebuild);
        for (int i = 0; i < 5; ++i)
            m_state->setState([this] { m_state->progressRatio += 0.01; });
        m_state->requestRebuild();
        QVERIFY(rebuilds.wait(1000));
        QCoreApplication::processEvents();
        QCOMPARE(rebuilds.size(), 1);
    }

    void failingChangeKeepsEarlierChangesAndSkipsRebuild() {
        QSignalSpy rebuilds(m_state.get(), &WizardState::rebuild);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_state->setState([this] {
            m_state->progressRatio = 0.3;
            throw std::runtime_error("listing failed");
        }));
        QCOMPARE(m_state->progressRatio, 0.3);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rebuilds.size(), 0);
    }

private:
    std::unique_ptr<WizardState> m_state;
    QList<Step> m_actions;
    std::optional<Step> m_failingStep;
};

QTEST_GUILESS_MAIN(TestWizardState)
#include "tst_wizardstate.moc"
