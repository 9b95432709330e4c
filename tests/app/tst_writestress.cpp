#include "app/mainwindow.h"
#include "avrdude/avrdudeoutput.h"
#include "programfixture.h"
#include "simdevice.h"
#include "wizard/steps.h"
#include "wizard/wizardflow.h"
#include "wizard/wizardstate.h"
#include "wizarddriver.h"
#include "write/firmwarewriter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <optional>
#include <unistd.h>

using namespace pemora;
using sim::SimDevice;

namespace {

// How one update of the run goes. They take turns, so that every end of a write is followed by
// every start of the next.
enum class Attempt {
    // avrdude is refused the port, as when another program holds it.
    PortBusy,
    // The device does not answer, and avrdude is killed while it waits.
    SilentDeviceKilled,
    // avrdude is asked to end in the middle of writing.
    EndedWhileWriting,
    // The update goes through to the end of the program.
    Succeeds,
};
constexpr int attemptKinds = 4;

enum class Session {
    // Every way a write ends, in turn: the program ends after each success and starts again.
    WaysInTurn,
    // One program through many refused writes, each followed by "戻る", and a last that succeeds.
    RefusedUntilTheLast,
};

Attempt attemptOf(Session session, int update, int updates) {
    if (session == Session::WaysInTurn)
        return Attempt(update % attemptKinds);
    return update + 1 < updates ? Attempt::PortBusy : Attempt::Succeeds;
}

// The number of updates per run: small by default, so that the suite stays fast; the sanitizer
// run and a hunt for a rare fault ask for more.
int updatesPerRun() {
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("PEMORA_STRESS_UPDATES", &ok);
    return ok && wanted > 0 ? wanted : attemptKinds;
}

// The seed of the run's random moments, printed so that a failing run can be repeated.
quint32 runSeed() {
    bool ok = false;
    const auto wanted = quint32(qEnvironmentVariableIntValue("PEMORA_STRESS_SEED", &ok));
    return ok ? wanted : QRandomGenerator::global()->generate();
}

// The avrdude the program runs, or the shell about to become it: a child of this process.
std::optional<pid_t> runningAvrdude() {
    const QByteArray self = QByteArray::number(::getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        QByteArray name;
        QByteArray parent;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                name = line.mid(5).trimmed();
            else if (line.startsWith("PPid:"))
                parent = line.mid(5).trimmed();
        }
        if (parent == self && (name == "avrdude" || name == "sh"))
            return pid_t(entry.toInt());
    }
    return std::nullopt;
}

// Holds the event loop up at random points, as a machine busy with other work does: what the
// program waits for (a process's end, its output, a timer, a queued call) piles up meanwhile and
// is then handled in other orders than on an idle machine.
class RandomStalls : public QObject {
public:
    explicit RandomStalls(quint32 seed) : m_random(seed) {}

protected:
    bool eventFilter(QObject *, QEvent *) override {
        if (m_random.bounded(stallOneIn) == 0)
            QThread::usleep(m_random.bounded(longestStallUs));
        return false;
    }

private:
    static constexpr quint32 stallOneIn = 64;
    static constexpr quint32 longestStallUs = 8000;
    QRandomGenerator m_random;
};

} // namespace

Q_DECLARE_METATYPE(Session)

// Many updates in one process, as a long session of a user goes: the real program with the real
// avrdude on the simulated device, the writes failing in several ways and succeeding in turn, each
// followed by "戻る" and the pages again, or by the end of the program and a new start.
class TestWriteStress : public QObject {
    Q_OBJECT

private:
    FirmwareWriter &writer() { return m_program->driver().flow().writer(); }
    const WizardState &state() { return m_program->driver().state(); }
    QAbstractButton *button(const char *name) { return m_program->driver().button(name); }
    QString shownTitle() { return m_program->driver().shownTitle(); }
    void press(const char *name) { m_program->driver().press(name); }

    void startProgram() {
        // One program at a time, as the user runs it.
        m_program.reset();
        m_program = std::make_unique<ProgramFixture>();
        QVERIFY(m_program->start(std::make_unique<MainWindow>()));
        QVERIFY(QTest::qWaitForWindowExposed(&m_program->window()));
        connect(&writer(), &FirmwareWriter::runningChanged, this, &TestWriteStress::avrdudeRuns);
        connect(&writer(), &FirmwareWriter::progressed, this, &TestWriteStress::avrdudeWrote);
    }

    // Ends avrdude from outside the program, as a user's kill or the system does.
    void endAvrdude(int signalNumber) {
        m_ending = std::nullopt;
        if (const std::optional<pid_t> avrdude = runningAvrdude())
            ::kill(*avrdude, signalNumber);
    }

    void avrdudeRuns(bool running) {
        if (running && m_ending == Attempt::SilentDeviceKilled)
            m_killTimer.start(int(m_random.bounded(300)));
    }

    void avrdudeWrote(const AvrdudeProgress &progress) {
        if (m_ending == Attempt::EndedWhileWriting && progress.progressMark &&
            --m_marksBeforeTheEnd <= 0)
            endAvrdude(SIGTERM);
    }

    void runOneUpdate(Attempt attempt) {
        SimDevice device(attempt == Attempt::SilentDeviceKilled ? SimDevice::Mode::Silent
                                                                : SimDevice::Mode::Normal);
        m_program->driver().runToTheDetectedDevice(device);
        if (QTest::currentTestFailed())
            return;
        if (attempt == Attempt::PortBusy)
            qputenv("PTYSHIM_OPEN_ERROR", "EBUSY");
        m_ending = attempt;
        m_marksBeforeTheEnd = int(m_random.bounded(1, 4));
        press("nextButton");

        QTRY_VERIFY_WITH_TIMEOUT(
            state().currentStep == Step::Writing && state().writeOutcome.has_value(), 60000);
        m_killTimer.stop();
        m_ending = std::nullopt;
        qunsetenv("PTYSHIM_OPEN_ERROR");
        const WriteOutcome outcome = *state().writeOutcome;
        // A request to end that came as avrdude was ending by itself changes nothing.
        const bool succeeded = outcome.avrdude.result == AvrdudeResult::Succeeded;
        if (attempt != Attempt::EndedWhileWriting)
            QVERIFY2(succeeded == (attempt == Attempt::Succeeds),
                     qPrintable(writer().log().text().right(1500)));
        if (attempt == Attempt::PortBusy)
            QVERIFY2(outcome.avrdude.cause == FailureCause::PortBusy,
                     qPrintable(writer().log().text().right(1500)));
        if (succeeded)
            endTheProgramAndStartAgain();
        else
            goBack();
    }

    void goBack() {
        QTRY_COMPARE(shownTitle(), QStringLiteral("書き込み失敗"));
        QVERIFY(!button("nextButton")->isEnabled());
        press("backButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("はじめに"));
    }

    void endTheProgramAndStartAgain() {
        QTRY_COMPARE(shownTitle(), QStringLiteral("書き込み完了"));
        press("nextButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("完了"));
        press("finishButton");
        QTRY_COMPARE(m_program->exitStatus().value_or(-1), 0);
        // The user starts the program again for the next device.
        startProgram();
    }

private Q_SLOTS:
    void initTestCase() {
        m_killTimer.setSingleShot(true);
        connect(&m_killTimer, &QTimer::timeout, this, [this] { endAvrdude(SIGKILL); });
    }
    void cleanup() {
        m_killTimer.stop();
        m_program.reset();
        qunsetenv("PTYSHIM_OPEN_ERROR");
    }

    void updates_data() {
        QTest::addColumn<Session>("session");
        QTest::addColumn<bool>("stalls");
        QTest::newRow("ways in turn, event loop at full speed") << Session::WaysInTurn << false;
        QTest::newRow("ways in turn, event loop held up at random points")
            << Session::WaysInTurn << true;
        QTest::newRow("refused until the last, event loop held up at random points")
            << Session::RefusedUntilTheLast << true;
    }
    void updates() {
        QFETCH(Session, session);
        QFETCH(bool, stalls);
        const quint32 seed = runSeed();
        const int updates = updatesPerRun();
        qInfo("%d updates, seed %u (PEMORA_STRESS_SEED repeats the run)", updates, seed);
        m_random.seed(seed);
        RandomStalls stallsFilter(seed);
        if (stalls)
            qApp->installEventFilter(&stallsFilter);
        startProgram();

        QElapsedTimer clock;
        clock.start();
        for (int update = 0; update < updates && !QTest::currentTestFailed(); ++update) {
            runOneUpdate(attemptOf(session, update, updates));
            if (QTest::currentTestFailed())
                qInfo("update %d of %d failed", update + 1, updates);
        }
        qInfo("%d updates in %.1f s", updates, double(clock.elapsed()) / 1000);
    }

private:
    std::unique_ptr<ProgramFixture> m_program;
    QRandomGenerator m_random;
    QTimer m_killTimer;
    std::optional<Attempt> m_ending;
    int m_marksBeforeTheEnd = 0;
};

QTEST_MAIN(TestWriteStress)
#include "tst_writestress.moc"
