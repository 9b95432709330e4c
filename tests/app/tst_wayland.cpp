#include "app/windowfit.h"
#include "programfixture.h"
#include "wizarddriver.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QOpenGLContext>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <dlfcn.h>
#include <link.h>

using namespace pemora;

namespace {

// Qt 6.4 starts its EGL integration to decide whether it may draw the window's frame, and EGL
// loads Mesa's driver, which it unloads again when the display connection ends, before
// LeakSanitizer looks at the process. Frames in an unloaded library are "<unknown module>" and no
// suppression by library can name them; held to the end, the driver's own memory stays reachable
// and anything it does leak is named by its library.
void keepLoadedLibrariesToTheEnd() {
    dl_iterate_phdr(
        [](dl_phdr_info *library, size_t, void *) {
            if (library->dlpi_name[0] != '\0')
                dlopen(library->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// Without EGL (no Mesa driver, no other vendor's), Qt 6.4 on Wayland draws no frame at all.
bool openGLWorks() {
    QOpenGLContext context;
    return context.create();
}

} // namespace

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
        // Once, with what the first window brought in; what the program loads later (the fake
        // libserialport) keeps its own life.
        if (!m_librariesKept) {
            keepLoadedLibrariesToTheEnd();
            m_librariesKept = true;
        }
    }
    void cleanup() { m_program.reset(); }

    void windowWithItsFrameFitsUnderThePanel() {
        const QSize output = window().screen()->geometry().size();
        QCOMPARE(output, QSize(1366, 768));
        const bool framed =
            QTest::qWaitFor([this] { return !window().windowHandle()->frameMargins().isNull(); });
        if (!framed && !openGLWorks())
            QSKIP(
                "Qt draws no window frame on Wayland here: Qt 6.4 draws one only where EGL works, "
                "and this machine has no EGL driver (Mesa's libegl-mesa0 and libgl1-mesa-dri)");
        QVERIFY(framed);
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
    bool m_librariesKept = false;
};

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
