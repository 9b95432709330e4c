#include "consolecapture.h"
#include "wizard/mystatefulwidgetstate.h"

#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

using pemora::MyStatefulWidgetState;

class TestWizardState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_state = std::make_unique<MyStatefulWidgetState>();
        m_actions.clear();
        m_state->setStepAction([this](MyStatefulWidgetState &, qint64 step) {
            m_actions.append(step);
            if (step == m_failingStep)
                throw std::runtime_error("action failed");
        });
        m_failingStep = -1;
    }

    void freshState() {
        QCOMPARE(m_state->currentStep, 0);
        QCOMPARE(m_state->progressRatio, 0.1);
        QVERIFY(m_state->nextEnabled);
        QVERIFY(m_state->backEnabled);
        QVERIFY(!m_state->showDetails);
        QVERIFY(!m_state->devicePort.has_value());
    }

    void nextRunsTheActionOfTheStepLeftThenAdvances_data() {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::newRow("introduction") << qint64(0) << qint64(1);
        QTest::newRow("detection") << qint64(3) << qint64(4);
        QTest::newRow("writing") << qint64(4) << qint64(5);
        QTest::newRow("end stays") << qint64(5) << qint64(5);
    }
    void nextRunsTheActionOfTheStepLeftThenAdvances() {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        m_state->currentStep = from;

        ConsoleCapture console;
        m_state->handleNext();

        QCOMPARE(m_state->currentStep, to);
        QCOMPARE(m_actions, QList<qint64>{from});
        QCOMPARE(console.lines(),
                 QStringList{QStringLiteral("DEBUG: Continue button clicked. State:%1").arg(from)});
    }

    void failingActionEndsThePressWithoutAdvance() {
        m_state->currentStep = 2;
        m_failingStep = 2;
        QSignalSpy rebuilds(m_state.get(), &MyStatefulWidgetState::rebuild);

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_state->handleNext());

        QCOMPARE(m_state->currentStep, 2);
        QVERIFY(!rebuilds.wait(50));
    }

    void backResetsOnlyFourFields_data() {
        QTest::addColumn<qint64>("from");
        QTest::newRow("preparation") << qint64(1);
        QTest::newRow("detection after a failed detection") << qint64(3);
        QTest::newRow("writing after a failed write") << qint64(4);
    }
    void backResetsOnlyFourFields() {
        QFETCH(qint64, from);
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

        m_state->handleBack();

        QCOMPARE(m_state->currentStep, 0);
        QCOMPARE(m_state->progressRatio, 0.1);
        QCOMPARE(m_state->writeMessage, QString());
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

    void backOnTheFirstStepDoesNothing() {
        m_state->progressRatio = 0.2;
        m_state->nextEnabled = false;
        m_state->handleBack();
        QCOMPARE(m_state->progressRatio, 0.2);
        QVERIFY(!m_state->nextEnabled);
    }

    void manyRequestsGiveOneRebuild() {
        QSignalSpy rebuilds(m_state.get(), &MyStatefulWidgetState::rebuild);
        for (int i = 0; i < 5; ++i)
            m_state->setState([this] { m_state->progressRatio += 0.01; });
        m_state->requestRebuild();
        QVERIFY(rebuilds.wait(1000));
        QCoreApplication::processEvents();
        QCOMPARE(rebuilds.size(), 1);
    }

    void failingChangeKeepsEarlierChangesAndSkipsRebuild() {
        QSignalSpy rebuilds(m_state.get(), &MyStatefulWidgetState::rebuild);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_state->setState([this] {
            m_state->progressRatio = 0.3;
            throw std::runtime_error("listing failed");
        }));
        QCOMPARE(m_state->progressRatio, 0.3);
        QVERIFY(!rebuilds.wait(50));
    }

private:
    std::unique_ptr<MyStatefulWidgetState> m_state;
    QList<qint64> m_actions;
    qint64 m_failingStep = -1;
};

QTEST_GUILESS_MAIN(TestWizardState)
#include "tst_wizardstate.moc"
