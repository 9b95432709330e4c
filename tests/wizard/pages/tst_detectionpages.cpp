#include "fakeports.h"
#include "wizard/pages/wizardview.h"
#include "wizard/wizardflow.h"
#include "wizarddriver.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTest>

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
            m_wizard->findChild<QStackedWidget *>()->currentWidget()->findChild<QLabel *>(
                "portNotice");
        return notice && notice->isVisible() &&
               notice->text().startsWith(QStringLiteral("シリアルポートを確認できませんでした。"));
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

    void noNewPortShowsTheFailureWithOnlyBack() {
        m_fake->setPorts({"/dev/ttyS0"});
        pressNext();
        QTRY_COMPARE(shownTitle(), QStringLiteral("接続"));
        pressNext();
        QTRY_COMPARE(shownTitle(), QStringLiteral("検出失敗"));
        QVERIFY(!button("nextButton")->isEnabled());
        QVERIFY(button("backButton")->isEnabled());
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
};

QTEST_MAIN(TestDetectionPages)
#include "tst_detectionpages.moc"
