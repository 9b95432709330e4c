#include "app/appframe.h"
#include "app/mainwindow.h"
#include "childprocesses.h"
#include "consolecapture.h"
#include "fakeports.h"
#include "intelhex.h"
#include "payload/assetnames.h"
#include "payload/workdirectory.h"
#include "programfixture.h"
#include "simdevice.h"
#include "wizard/wizardflow.h"
#include "wizarddriver.h"
#include "write/firmwarewriter.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <atomic>
#include <csignal>
#include <unistd.h>

using namespace pemora;
using sim::SimDevice;
using test::childProcesses;

// Closing the program's window: at once when no write runs, at once and ending the write before
// anything is written, and only after asking while avrdude writes into the simulated device.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    const WizardState &state() { return m_program->driver().state(); }
    FirmwareWriter &writer() { return m_program->driver().flow().writer(); }
    QString shownTitle() { return m_program->driver().shownTitle(); }
    void press(const char *name) { m_program->driver().press(name); }
    void runToTheDetectedDevice(SimDevice &device) {
        m_program->driver().runToTheDetectedDevice(device);
    }

    // Slow enough a flash that the question is still open when the test answers it.
    static constexpr int writingPageDelayMs = 100;

    QMessageBox *question() { return m_program->window().findChild<QMessageBox *>("quitQuestion"); }

    // Starts the write and closes the window in the very turn avrdude has begun to write the
    // flash, so that avrdude is sure to be writing when the window is asked to close.
    void startWriteAndClose() {
        m_closedWhileWriting.reset();
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(&writer(), &FirmwareWriter::progressed, this, [this, connection] {
            if (state().writePhase != WritePhase::Writing)
                return;
            QObject::disconnect(*connection);
            m_closedWhileWriting = m_program->window().close();
        });
        press("nextButton");
        QTRY_VERIFY_WITH_TIMEOUT(m_closedWhileWriting.has_value(), 20000);
    }

    void expectWriteCompletes(SimDevice &device) {
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), QStringLiteral("書き込み完了"), 60000);
        QVERIFY(writer().log().text().endsWith(QStringLiteral("Return Code:0")));
        QVERIFY(device.waitForExit(10000));
        QFile hex(workDirectory() + QStringLiteral("avrdude/Pemora01_V1200.hex"));
        QVERIFY(hex.open(QIODevice::ReadOnly));
        QCOMPARE(device.flashImage(), sim::intelHexToImage(hex.readAll()));
    }

private Q_SLOTS:
    void init() {
        m_program = std::make_unique<ProgramFixture>();
        QVERIFY(m_program->start(std::make_unique<MainWindow>()));
        QVERIFY(QTest::qWaitForWindowExposed(&m_program->window()));
    }
    void cleanup() { m_program.reset(); }

    void closesAtOnceWhenNoWriteRuns() {
        QVERIFY(m_program->window().close());
        QVERIFY(!m_program->window().isVisible());
        QVERIFY(!question());
        QVERIFY(!m_program->exitStatus());
    }

    void closesAtOnceAfterTheWriteHasEnded() {
        SimDevice device(SimDevice::Mode::Normal);
        runToTheDetectedDevice(device);
        press("nextButton");
        expectWriteCompletes(device);
        QVERIFY(m_program->window().close());
        QVERIFY(!question());
    }

    void keepingOnWritingLetsTheWriteComplete_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("keep writing button") << false;
        QTest::newRow("Escape") << true;
    }
    void keepingOnWritingLetsTheWriteComplete() {
        QFETCH(bool, byEscape);
        SimDevice device(SimDevice::Mode::Normal);
        device.setPageDelay(writingPageDelayMs);
        runToTheDetectedDevice(device);

        startWriteAndClose();
        QVERIFY(m_closedWhileWriting == false);
        QMessageBox *asked = question();
        QVERIFY(asked);
        QCOMPARE(asked->windowTitle(), QStringLiteral("ファームウェアを書き込んでいます"));
        QVERIFY(asked->informativeText().contains(QStringLiteral("終了しますか？")));
        auto *keep = asked->findChild<QPushButton *>("keepWritingButton");
        QCOMPARE(asked->defaultButton(), keep);
        QCOMPARE(keep->text(), QStringLiteral("書き込みを続ける"));
        QCOMPARE(asked->findChild<QAbstractButton *>("quitButton")->text(),
                 QStringLiteral("終了する"));
        // Closing again while the question is open asks nothing more.
        QVERIFY(!m_program->window().close());
        QCOMPARE(m_program->window().findChildren<QMessageBox *>().size(), 1);

        if (byEscape)
            QTest::keyClick(asked, Qt::Key_Escape);
        else
            QTest::mouseClick(keep, Qt::LeftButton);

        QTRY_VERIFY(!question());
        QVERIFY(m_program->window().isVisible());
        expectWriteCompletes(device);
        QVERIFY(!m_program->exitStatus());
    }

    void questionClosesItselfWhenTheWriteEndsFirst() {
        SimDevice device(SimDevice::Mode::Normal);
        device.setPageDelay(writingPageDelayMs);
        runToTheDetectedDevice(device);

        startWriteAndClose();
        QVERIFY(m_closedWhileWriting == false);
        QVERIFY(question());

        // Nobody answers; the write ends and shows how it went.
        expectWriteCompletes(device);
        QTRY_VERIFY(!question());
        QVERIFY(m_program->window().isVisible());
        QVERIFY(!m_program->exitStatus());
        // The user's wish to leave now comes true at once.
        QVERIFY(m_program->window().close());
        QVERIFY(!question());
    }

    // An avrdude that outlives even being killed (stuck in the kernel on a dying port) must not
    // be left behind: the program quits only once the write has seen it end.
    void quittingWaitsForAnAvrdudeThatWillNotEnd() {
        int stops = 0;
        writer().setStopper([&stops] {
            ++stops;
            return false;
        });
        QVERIFY(!m_program->window().close());
        QVERIFY(question());

        QTest::mouseClick(question()->findChild<QAbstractButton *>("quitButton"), Qt::LeftButton);
        QCOMPARE(stops, 1);
        QVERIFY(!m_program->exitStatus());

        writer().setStopper({});
        QCOMPARE(m_program->exitStatus().value_or(-1), MainWindow::quitDuringWriteStatus);
    }

    void quittingStopsAvrdudeAndEndsTheProgram() {
        // A device that stops answering in the middle of the write keeps avrdude waiting.
        SimDevice device(SimDevice::Mode::Stall);
        runToTheDetectedDevice(device);
        const QSet<qint64> before = childProcesses();

        startWriteAndClose();
        QVERIFY(m_closedWhileWriting == false);
        QVERIFY(question());
        const QSet<qint64> avrdude = childProcesses() - before;
        QCOMPARE(avrdude.size(), 1);

        QTest::mouseClick(question()->findChild<QAbstractButton *>("quitButton"), Qt::LeftButton);
        // Ended and reaped without a wait on the event loop; the program ends once the write has
        // filed its report.
        QTRY_VERIFY(!QDir(QStringLiteral("/proc/%1").arg(*avrdude.begin())).exists());

        QTRY_COMPARE(m_program->exitStatus().value_or(-1), MainWindow::quitDuringWriteStatus);
        QVERIFY(!writer().running());
    }

    // A shutdown, Ctrl-C or a closed terminal while avrdude writes ends the write as quitting
    // does, and the console says that the device must be updated again.
    void signalDuringTheWriteStopsItAndSaysSo_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("name");
        QTest::newRow("shutdown") << SIGTERM << QStringLiteral("SIGTERM");
        QTest::newRow("Ctrl-C") << SIGINT << QStringLiteral("SIGINT");
        QTest::newRow("terminal closed") << SIGHUP << QStringLiteral("SIGHUP");
    }
    void signalDuringTheWriteStopsItAndSaysSo() {
        QFETCH(int, signalNumber);
        QFETCH(QString, name);
        SimDevice device(SimDevice::Mode::Stall);
        runToTheDetectedDevice(device);
        const QSet<qint64> before = childProcesses();
        press("nextButton");
        QTRY_COMPARE_WITH_TIMEOUT(state().writePhase, WritePhase::Writing, 20000);
        const QSet<qint64> avrdude = childProcesses() - before;
        QCOMPARE(avrdude.size(), 1);

        QStringList printed;
        {
            ConsoleCapture console;
            QCOMPARE(::kill(::getpid(), signalNumber), 0);
            QTRY_VERIFY(m_program->exitStatus().has_value());
            printed = console.lines();
        }

        QCOMPARE(*m_program->exitStatus(), MainWindow::quitDuringWriteStatus);
        QVERIFY(!QDir(QStringLiteral("/proc/%1").arg(*avrdude.begin())).exists());
        QVERIFY2(
            printed.contains(QStringLiteral("DEBUG: %1 received during the write: the write is "
                                            "interrupted and the firmware is not completely "
                                            "written. Update the Pemora01 again.")
                                 .arg(name)),
            qPrintable(printed.join(u'\n')));
        QTRY_VERIFY(!writer().running());
    }

    // A signal that comes as the write ends is read by the event loop only once the write has
    // ended: it then has its usual effect, here a handler of the test's own, and is not taken for
    // an interruption.
    void signalAsTheWriteEndsHasItsUsualEffect() {
        static std::atomic<int> usualEffects{0};
        usualEffects = 0;
        struct sigaction usual {};
        usual.sa_handler = [](int) { usualEffects.fetch_add(1); };
        sigemptyset(&usual.sa_mask);
        struct sigaction previous {};
        QCOMPARE(::sigaction(SIGHUP, &usual, &previous), 0);
        const auto restore = qScopeGuard([&previous] { ::sigaction(SIGHUP, &previous, nullptr); });

        QStringList printed;
        {
            ConsoleCapture console;
            // avrdude's part: the write runs for as long as a stopper is registered.
            writer().setStopper([] { return true; });
            QCOMPARE(::raise(SIGHUP), 0);
            writer().setStopper({});
            QCOMPARE(usualEffects.load(), 0);
            QTRY_COMPARE(usualEffects.load(), 1);
            printed = console.lines();
        }

        QVERIFY2(printed.filter(QStringLiteral("interrupted")).isEmpty(),
                 qPrintable(printed.join(u'\n')));
        QVERIFY(!m_program->exitStatus());
        QVERIFY(m_program->window().isVisible());
    }

    // Only the write takes the signals; before and after it they do what they did before.
    void signalsKeepTheirUsualEffectOutsideTheWrite() {
        using Handler = void (*)(int);
        const auto handlers = [] {
            QList<Handler> current;
            for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
                struct sigaction action {};
                ::sigaction(signalNumber, nullptr, &action);
                current.append(action.sa_handler);
            }
            return current;
        };
        const QList<Handler> usual = handlers();

        SimDevice device(SimDevice::Mode::Normal);
        runToTheDetectedDevice(device);
        QList<Handler> whileWriting;
        const QMetaObject::Connection watch =
            connect(&writer(), &FirmwareWriter::runningChanged, this, [&](bool running) {
                if (running)
                    whileWriting = handlers();
            });
        press("nextButton");
        expectWriteCompletes(device);
        disconnect(watch);

        QCOMPARE(whileWriting.size(), usual.size());
        for (qsizetype i = 0; i < usual.size(); ++i)
            QVERIFY(whileWriting.at(i) != usual.at(i));
        QCOMPARE(handlers(), usual);
    }

private:
    std::unique_ptr<ProgramFixture> m_program;
    std::optional<bool> m_closedWhileWriting;
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
