#include "app/myapp.h"
#include "app/startup.h"
#include "common/sharedvariables.h"
#include "fakeports.h"
#include "intelhex.h"
#include "payload/assetnames.h"
#include "payload/workdirectory.h"
#include "sharedvariables.h"
#include "simdevice.h"
#include "wizard/mystatefulwidgetstate.h"
#include "wizarddriver.h"

#include <QAbstractButton>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace pemora;
using sim::SimDevice;

// The whole update as a user goes through it: the real program with its staged avrdude and
// payloads, the fake libserialport reporting the simulated device's port when it is plugged in.
class TestEndToEnd : public QObject {
    Q_OBJECT

private:
    MyStatefulWidgetState &state() { return m_driver->state(); }
    QAbstractButton *button(const char *name) { return m_driver->button(name); }
    QString shownTitle() { return m_driver->shownTitle(); }
    void press(const char *name) { m_driver->press(name); }

    // From the first page to the writing page, with the device plugged in between the two
    // presses that list the ports.
    void runToTheWritingPage(SimDevice &device) {
        m_driver->runToTheDetectedDevice(device);
        m_highestRatio = 0;
        press("nextButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("書き込み中"));
        QVERIFY(!button("nextButton")->isEnabled());
        QVERIFY(!button("backButton")->isEnabled());
    }

    void expectSuccess(SimDevice &device) {
        QTRY_VERIFY_WITH_TIMEOUT(button("nextButton")->isEnabled(), 60000);
        QCOMPARE(shownTitle(), QStringLiteral("書き込み完了"));
        QVERIFY(m_highestRatio > 0.5);
        QVERIFY(avrdudeLog.text().endsWith(QStringLiteral("Return Code:0")));
        QVERIFY(device.waitForExit(10000));
        QFile hex(workDirectory() + QStringLiteral("avrdude/Pemora01_V1200.hex"));
        QVERIFY(hex.open(QIODevice::ReadOnly));
        const std::optional<QByteArray> firmware = sim::intelHexToImage(hex.readAll());
        QVERIFY(firmware.has_value());
        QCOMPARE(device.flashImage(), firmware);
        press("nextButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("完了"));
    }

private Q_SLOTS:
    void init() {
        m_temporary = std::make_unique<QTemporaryDir>();
        // The program takes its work directory from here, as it would from the system.
        qputenv("TMPDIR", m_temporary->path().toUtf8());
        m_shared.emplace();
        m_fake = std::make_unique<FakePorts>();
        m_window = std::make_unique<QMainWindow>();
        startUp(*m_window);
        QVERIFY(qobject_cast<MyApp *>(m_window->centralWidget()));
        m_driver = std::make_unique<WizardDriver>(*m_window, *m_fake);
        connect(&state(), &MyStatefulWidgetState::rebuild, this,
                [this] { m_highestRatio = std::max(m_highestRatio, state().progressRatio); });
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() {
        m_driver.reset();
        m_window.reset();
        m_fake.reset();
        qunsetenv("TMPDIR");
        m_temporary.reset();
        qunsetenv("LD_PRELOAD");
        qunsetenv("PTYSHIM_UNPLUG_MARKER");
    }

    void updateFromTheFirstToTheLastPage() {
        SimDevice device(SimDevice::Mode::Normal);
        runToTheWritingPage(device);
        expectSuccess(device);
    }

    void failedWriteOffersBackAndASecondRunSucceeds_data() {
        QTest::addColumn<SimDevice::Mode>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("logHolds");
        QTest::newRow("silent device") << SimDevice::Mode::Silent << QStringLiteral("書き込み失敗")
                                       << QStringLiteral("programmer is not responding");
        QTest::newRow("unplugged while writing")
            << SimDevice::Mode::Disconnect
            << QStringLiteral("ファームウェアの書き込みに失敗しました")
            << QStringLiteral("Input/output error");
        QTest::newRow("wrong sync byte, avrdude exits 1")
            << SimDevice::Mode::Badsync << QStringLiteral("書き込み失敗")
            << QStringLiteral("protocol expects sync byte 0x14 but got 0x6d");
    }
    void failedWriteOffersBackAndASecondRunSucceeds() {
        QFETCH(SimDevice::Mode, mode);
        QFETCH(QString, title);
        QFETCH(QString, logHolds);

        {
            SimDevice failing(mode);
            runToTheWritingPage(failing);
            QTRY_VERIFY_WITH_TIMEOUT(button("backButton")->isEnabled(), 120000);
            QCOMPARE(shownTitle(), title);
            QVERIFY2(avrdudeLog.contains(logHolds), qPrintable(avrdudeLog.text()));
            QVERIFY(!button("nextButton")->isEnabled());
            press("backButton");
        }

        SimDevice device(SimDevice::Mode::Normal);
        runToTheWritingPage(device);
        expectSuccess(device);
    }

private:
    std::unique_ptr<QTemporaryDir> m_temporary;
    std::unique_ptr<FakePorts> m_fake;
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<WizardDriver> m_driver;
    double m_highestRatio = 0;
    std::optional<test::SharedVariablesFixture> m_shared;
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
