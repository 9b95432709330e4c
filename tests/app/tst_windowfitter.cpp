/*
 * Moves a real main window between two screens and checks that its size and minimum follow. Before
 * each test a new window gets a WindowFitter, is fitted to the preferred geometry and is shown;
 * the tests then wait in expectWithin until its whole frame lies on the expected screen. The
 * screens are found by name, so the platform has to offer a "desktop" and a "netbook".
 */
#include "app/windowfit.h"
#include "app/windowfitter.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace pemora;

namespace {

QScreen *screenNamed(const QString &name) {
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

} // namespace

// A window on a desktop's 1920×1080 with a 1024×600 netbook screen to its right (the offscreen
// platform's screens): the window follows the rule of the screen it is on.
class TestWindowFitter : public QObject {
    Q_OBJECT

private:
    void expectWithin(const QScreen *screen) {
        // Polled, since a move takes effect through later events; the frame is compared only once
        // the window is on this screen.
        QTRY_COMPARE(m_window->windowHandle()->screen(), screen);
        QTRY_VERIFY2(screen->availableGeometry().contains(m_window->frameGeometry()),
                     qPrintable(QStringLiteral("frame %1,%2 %3×%4")
                                    .arg(m_window->frameGeometry().x())
                                    .arg(m_window->frameGeometry().y())
                                    .arg(m_window->frameGeometry().width())
                                    .arg(m_window->frameGeometry().height())));
    }

private Q_SLOTS:
    void init() {
        m_window = std::make_unique<QMainWindow>();
        (new WindowFitter(*m_window))->fit(preferredWindowGeometry);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void opensAsPreferredOnTheDesktop() {
        QVERIFY(screenNamed(QStringLiteral("netbook")));
        expectWithin(screenNamed(QStringLiteral("desktop")));
        QCOMPARE(m_window->geometry(), preferredWindowGeometry);
        QCOMPARE(m_window->minimumSize(), preferredMinimumWindowSize);
    }

    void movedToTheNetbookItShrinksAndBackItGrows() {
        // The netbook screen begins at x 1920, right of the desktop, so this lands 40 px inside
        // it.
        m_window->move(1920 + 40, 40);
        expectWithin(screenNamed(QStringLiteral("netbook")));
        QVERIFY(m_window->minimumHeight() < 600);
        // The window started at its preferred minimum size, so size and minimum shrink together.
        QCOMPARE(m_window->size(), m_window->minimumSize());

        m_window->move(100, 100);
        expectWithin(screenNamed(QStringLiteral("desktop")));
        // Waited for because the smaller netbook window already lies within the desktop, which
        // lets expectWithin pass before the minimum has grown back.
        QTRY_COMPARE(m_window->minimumSize(), preferredMinimumWindowSize);
        QCOMPARE(m_window->size(), preferredMinimumWindowSize);
    }

private:
    std::unique_ptr<QMainWindow> m_window;
};

QTEST_MAIN(TestWindowFitter)
#include "tst_windowfitter.moc"
