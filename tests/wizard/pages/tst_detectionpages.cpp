#include "fakeports.h"
#include "lookuplimit.h"
#include "wizard/pages/wizardview.h"
#include "wizard/wizardflow.h"
#include "wizarddriver.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QStackedLayout>
#include <QTest>
#include <QTimer>

using namespace pemora;

// The preparation, connection and detection pages driven by the real step actions against the
// fake libserialport, pressed as a user would.
class TestDetectionPages : public QObject {
    Q_OBJECT

private:
    QAbstractButton *button(const char *name) { return m_driver->button(name); }
    QString shownTitle() { return m_driver->shownTitle(); }
    void pressNext() { m_driver->press("nextButton"); }

    // Whether the shown page tells why the ports could not be looked at.
    bool noticeShown() {
        auto *notice =
            m_wizard->findChild<QStackedLayout *>()->currentWidget()->findChild<QLabel *>(
                "portNotice");
        return notice && notice->isVisible() &&
               notice->text().startsWith(QStringLiteral("シリアルポートを確認できませんでした。"));
    }

    // Whether the shown page shows the text of that name.
    bool shows(const char *name) {
        auto *label =
            m_wizard->findChild<QStackedLayout *>()->currentWidget()->findChild<QLabel *>(name);
        return label && label->isVisible();
    }

    // Whether the program lists the ports within that time; returns at the first listing.
    bool listsWithin(int milliseconds) {
        const qsizetype listed = m_fake->log().count("list");
        return QTest::qWaitFor([&] { return m_fake->log().count("list") > listed; }, milliseconds);
    }

    // From the preparation page with one port to the detection page's failure, the look-up
    // (cut short) waited out; plugIn is when the device's port comes, in milliseconds after the
    // press.
    void runToTheFailurePage(std::optional<int> plugIn) {
        m_fake->setPorts({"/dev/ttyS0"});
        pressNext();
        QTRY_COMPARE(shownTitle(), QStringLiteral("接続"));
        test::shortenTheLookUp(m_wizard->flow().devicePortSearch());
        pressNext();
        m_sincePress.start();
        if (plugIn)
            QTimer::singleShot(*plugIn, this, [this] {
                m_fake->setPorts({"/dev/ttyS0", "/dev/ttyACM0"});
            });
        // While it looks, the page says so and nothing can be pressed.
        QTRY_VERIFY(shows("lookingForDevice"));
        QCOMPARE(shownTitle(), QStringLiteral("接続"));
        QVERIFY(!button("nextButton")->isEnabled());
        QVERIFY(!button("backButton")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), QStringLiteral("検出失敗"), 9000);
        qDebug("No new port: the look-up gave up after %lld ms", m_sincePress.elapsed());
        QVERIFY(!shows("lookingForDevice"));
        QVERIFY(shows("replugAdvice"));
        QVERIFY(!button("nextButton")->isEnabled());
        QVERIFY(button("backButton")->isEnabled());
    }

private Q_SLOTS:
    void init() {
        m_fake = std::make_unique<FakePorts>();
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(900, 750);
        m_wizard = new WizardView(m_window.get());
        m_window->setCentralWidget(m_wizard);
        m_wizard->flow().update([](WizardState &state) { state.currentStep = Step::Preparation; });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_driver = std::make_unique<WizardDriver>(*m_window, *m_fake);
    }
    void cleanup() {
        m_driver.reset();
        m_window.reset();
        QCOMPARE(m_fake->unreleased(), QString());
        m_fake.reset();
    }

    void pluggingInTheDeviceIsDetected() {
        m_fake->setPorts({"/dev/ttyS0"});
        pressNext();
        QTRY_COMPARE(shownTitle(), QStringLiteral("接続"));
        m_fake->setPorts({"/dev/ttyS0", "/dev/ttyACM0"});
        pressNext();
        QTRY_COMPARE(shownTitle(), QStringLiteral("検出成功"));
        QCOMPARE(m_wizard->flow().state().devicePort, std::optional<QString>("/dev/ttyACM0"));
        QVERIFY(button("nextButton")->isEnabled());
        QVERIFY(button("backButton")->isEnabled());
    }

    // A double click on "次へ" whose first click had to wait for the port: its second click, coming
    // just after the search brought up the detection page, does not start the write.
    void secondClickOnThePageTheSearchBroughtUpIsIgnored() {
        m_fake->setPorts({"/dev/ttyS0"});
        pressNext();
        QTRY_COMPARE(shownTitle(), QStringLiteral("接続"));
        pressNext();
        m_fake->setPorts({"/dev/ttyS0", "/dev/ttyACM0"});
        // Looked at after every turn of the event loop, so the click follows the page at once.
        QVERIFY(QTest::qWaitFor([this] { return shownTitle() == QStringLiteral("検出成功"); }));
        QTest::mouseClick(button("nextButton"), Qt::LeftButton);
        QCOMPARE(m_wizard->flow().state().currentStep, Step::Detection);
    }

    // The device plugged in a second after the look-up gave up: the failure shows, and turns
    // into the success by itself.
    void lateDeviceTurnsTheFailureIntoTheSuccess() {
        const int plugIn = int(test::shortLookingLimit.count()) + 1000;
        runToTheFailurePage(plugIn);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), QStringLiteral("検出成功"), 5000);
        qDebug("The port came %d ms after the press; the page found it after %lld ms", plugIn,
               m_sincePress.elapsed());
        QCOMPARE(m_wizard->flow().state().devicePort, std::optional<QString>("/dev/ttyACM0"));
        QVERIFY(!shows("replugAdvice"));
        QTRY_VERIFY(button("nextButton")->isEnabled());
        QVERIFY(button("backButton")->isEnabled());
        // Found: nothing looks any longer.
        QVERIFY(!listsWithin(1200));
    }

    void backFromTheFailurePageEndsTheWatch() {
        runToTheFailurePage(std::nullopt);
        m_driver->press("backButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("はじめに"));
        m_fake->setPorts({"/dev/ttyS0", "/dev/ttyACM0"});
        QVERIFY(!listsWithin(1200));
        QVERIFY(!m_wizard->flow().state().devicePort);
    }

    // Only the presses on the preparation and connection pages, and the searches after the
    // latter, look at the ports.
    void otherPagesLeaveThePortsAlone() {
        m_fake->setPorts({"/dev/ttyS0"});
        QVERIFY(!listsWithin(700));
        pressNext();
        QTRY_COMPARE(shownTitle(), QStringLiteral("接続"));
        QVERIFY(!listsWithin(700));
        m_fake->setPorts({"/dev/ttyS0", "/dev/ttyACM0"});
        pressNext();
        QTRY_COMPARE(shownTitle(), QStringLiteral("検出成功"));
        QVERIFY(!listsWithin(700));
        m_driver->press("backButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("はじめに"));
        QVERIFY(!listsWithin(700));
    }

    void listingFailureKeepsTheWizardOnItsPage() {
        m_fake->setLines({"!list-error 5 Input/output error"});
        pressNext();
        // The refused press redraws the page with its notice.
        QTRY_VERIFY(noticeShown());
        QCOMPARE(shownTitle(), QStringLiteral("準備"));
        QCOMPARE(m_wizard->flow().state().currentStep, Step::Preparation);
        QVERIFY(button("nextButton")->isEnabled());
        // Once the library answers again, the same press goes through.
        m_fake->setPorts({"/dev/ttyS0"});
        pressNext();
        QTRY_COMPARE(shownTitle(), QStringLiteral("接続"));
        QVERIFY(!noticeShown());
    }

private:
    std::unique_ptr<FakePorts> m_fake;
    std::unique_ptr<QMainWindow> m_window;
    WizardView *m_wizard = nullptr;
    std::unique_ptr<WizardDriver> m_driver;
    QElapsedTimer m_sincePress;
};

QTEST_MAIN(TestDetectionPages)
#include "tst_detectionpages.moc"
