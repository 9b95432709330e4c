#include "app/windowfit.h"
#include "programfixture.h"
#include "wizarddriver.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace pemora;

// The program as a native Wayland client, under weston on a 1366×768 output with weston's own
// 32 px panel: Qt draws the window's frame itself, and the window, frame included, fits under the
// panel. The run's standard error is checked to be empty by the script that starts weston.
class TestWayland : public QObject {
    Q_OBJECT

private:
    QMainWindow &window() { return m_program->window(); }

private Q_SLOTS:
    void init() {
        QVERIFY(QGuiApplication::platformName().startsWith(QLatin1String("wayland")));
        m_program = std::make_unique<ProgramFixture>();
        QVERIFY(m_program->start(std::make_unique<QMainWindow>()));
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
    }
    void cleanup() { m_program.reset(); }

    void windowWithItsFrameFitsUnderThePanel() {
        const QSize output = window().screen()->geometry().size();
        QCOMPARE(output, QSize(1366, 768));
        QTRY_VERIFY(!window().windowHandle()->frameMargins().isNull());
        const QMargins frame = window().windowHandle()->frameMargins();
        const int heightUnderPanel = output.height() - assumedPanelHeight;
        QTRY_COMPARE(window().size(), QSize(900, heightUnderPanel - frame.top() - frame.bottom()));
        QCOMPARE(window().minimumSize(), window().size());
        QVERIFY(window().frameGeometry().height() <= heightUnderPanel);
    }

    void firstPagesThroughTheUsualDriver() {
        m_program->ports().setPorts({QStringLiteral("/dev/ttyS0")});
        WizardDriver &driver = m_program->driver();
        QTRY_COMPARE(driver.shownTitle(), QStringLiteral("はじめに"));
        driver.press("nextButton");
        QTRY_COMPARE(driver.shownTitle(), QStringLiteral("準備"));
        driver.press("nextButton");
        QTRY_COMPARE(driver.shownTitle(), QStringLiteral("接続"));
    }

private:
    std::unique_ptr<ProgramFixture> m_program;
};

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
