#include "lookuplimit.h"
#include "programfixture.h"
#include "rectdescription.h"
#include "simdevice.h"
#include "wizard/wizardflow.h"
#include "wizarddriver.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace pemora;
using pemora::test::described;
using sim::SimDevice;

// The program under a real X server and window manager, on the screen the run is given (a
// netbook's, a laptop's, a desktop's at 150 %): the whole window, title bar included, lies on the
// screen, and each button of the update is pressed by a click of the pointer through the X
// server, where a button off the screen could not be reached.
class TestOnScreen : public QObject {
    Q_OBJECT

private:
    QMainWindow &window() { return m_program->window(); }
    QString shownTitle() { return m_program->driver().shownTitle(); }
    void press(const char *name) { m_program->driver().press(name); }

    // The window system has framed the window and the frame lies on the screen.
    void expectWindowOnScreen() {
        QTRY_VERIFY(!window().windowHandle()->frameMargins().isNull());
        const QRect screen = window().screen()->geometry();
        QTRY_VERIFY2(screen.contains(window().frameGeometry()),
                     qPrintable(QStringLiteral("window %1 on the screen %2")
                                    .arg(described(window().frameGeometry()), described(screen))));
    }

    // Moves the pointer onto the button and clicks, as a user's mouse does.
    void clickForReal(QAbstractButton *button) {
        expectWindowOnScreen();
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(window().screen()->geometry().contains(onScreen),
                 qPrintable(QStringLiteral("%1 at %2").arg(button->text(), described(onScreen))));
        // The X server counts in device pixels.
        const QPoint spot = onScreen.center() * button->devicePixelRatioF();
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("mousemove"), QString::number(spot.x()),
                                    QString::number(spot.y()), QStringLiteral("click"),
                                    QStringLiteral("1")}),
                 0);
    }

private Q_SLOTS:
    void init() {
        m_program = std::make_unique<ProgramFixture>();
        QVERIFY(m_program->start(std::make_unique<QMainWindow>()));
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        m_program->driver().setClick([this](QAbstractButton *button) { clickForReal(button); });
    }
    void cleanup() { m_program.reset(); }

    void everyButtonAnswersARealClick() {
        qInfo("screen %s at a scale of %.2f, window %s",
              qPrintable(described(window().screen()->geometry())), window().devicePixelRatioF(),
              qPrintable(described(window().frameGeometry())));
        SimDevice device(SimDevice::Mode::Normal);
        m_program->driver().runToTheDetectedDevice(device);
        if (QTest::currentTestFailed())
            return;
        press("nextButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("書き込み中"));
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), QStringLiteral("書き込み完了"), 60000);
        press("nextButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("完了"));
        press("finishButton");
        QTRY_COMPARE(m_program->exitStatus(), std::optional<int>(0));
        QVERIFY(device.waitForExit(10000));
    }

    void backAnswersARealClick() {
        m_program->ports().setPorts({QStringLiteral("/dev/ttyS0")});
        press("nextButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("準備"));
        press("nextButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("接続"));
        // Nothing plugged in: nothing found.
        test::shortenTheLookUp(m_program->driver().flow().devicePortSearch());
        press("nextButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("検出失敗"));
        press("backButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("はじめに"));
    }

private:
    std::unique_ptr<ProgramFixture> m_program;
};

QTEST_MAIN(TestOnScreen)
#include "tst_onscreen.moc"
