/*
 * Checks, as plain rectangle arithmetic without a window or a real screen, how a window is placed
 * and sized for a screen. Each data row gives a screen, a frame and a wanted client geometry, with
 * the geometry and minimum size expected. The test passes the screen through usableArea, hands the
 * result to fitWindow, compares the outcome and then checks rules that must hold whatever the row.
 * A last test pins the preferred values that the rows build on.
 */
#include "app/windowfit.h"

#include <QTest>

using namespace pemora;

namespace {

// Frames as window systems draw them: a thin X11 window manager's title bar, and the one Qt draws
// itself on Wayland.
constexpr QMargins x11Frame{1, 24, 1, 1};
// The margins run left, top, right, bottom, so this frame needs 6 px of width and 33 px of height
// around the client area.
constexpr QMargins waylandFrame{3, 30, 3, 3};

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowFitsTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("workAreaKnown");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QSize>("minimum");

        const QRect preferred = preferredWindowGeometry;
        QTest::newRow("1920×1080 with a panel: as preferred")
            << QRect(0, 0, 1920, 1053) << true << x11Frame << preferred << preferred
            << QSize(900, 750);
        // The frame leaves 768 − 24 − 1 = 743 px of height, less than the preferred 750, so the
        // minimum height has to drop too.
        QTest::newRow("1366×768: shorter, up to the top")
            << QRect(0, 0, 1366, 768) << true << x11Frame << preferred << QRect(200, 24, 900, 743)
            << QSize(900, 743);
        // All 750 px fit here; y follows from keeping the bottom frame edge on the screen: 800 − 1
        // − 750 = 49.
        QTest::newRow("1280×800: only moved up")
            << QRect(0, 0, 1280, 800) << true << x11Frame << preferred << QRect(200, 49, 900, 750)
            << QSize(900, 750);
        QTest::newRow("1280×720 (1920×1080 at 150 %)")
            << QRect(0, 0, 1280, 720) << true << x11Frame << preferred << QRect(200, 24, 900, 695)
            << QSize(900, 695);
        // The right frame edge limits x to 1024 − 1 − 900 = 123.
        QTest::newRow("1024×600: moved left and shorter")
            << QRect(0, 0, 1024, 600) << true << x11Frame << preferred << QRect(123, 24, 900, 575)
            << QSize(900, 575);
        QTest::newRow("1024×600 less a bottom panel")
            << QRect(0, 0, 1024, 570) << true << x11Frame << preferred << QRect(123, 24, 900, 545)
            << QSize(900, 545);
        QTest::newRow("second screen at x 1920, 1366×768")
            << QRect(1920, 0, 1366, 768) << true << x11Frame << QRect(2120, 100, 900, 750)
            << QRect(2120, 24, 900, 743) << QSize(900, 743);
        QTest::newRow("second screen at x 1920, 1920×1080: unchanged")
            << QRect(1920, 0, 1920, 1080) << true << x11Frame << QRect(2120, 100, 900, 750)
            << QRect(2120, 100, 900, 750) << QSize(900, 750);
        // The wanted x of 200 lies left of this screen, so x becomes its left edge plus the frame,
        // 1920 + 1.
        QTest::newRow("window left on the first screen, fitted into the second")
            << QRect(1920, 0, 1366, 768) << true << x11Frame << preferred
            << QRect(1921, 24, 900, 743) << QSize(900, 743);
        QTest::newRow("wide but short: only the height shrinks")
            << QRect(0, 0, 2560, 720) << true << x11Frame << preferred << QRect(200, 24, 900, 695)
            << QSize(900, 695);
        QTest::newRow("tall but narrow: only the width shrinks")
            << QRect(0, 0, 800, 1200) << true << x11Frame << preferred << QRect(1, 100, 798, 750)
            << QSize(798, 750);
        QTest::newRow("enlarged by the user, and it fits: kept")
            << QRect(0, 0, 1920, 1053) << true << x11Frame << QRect(100, 50, 1600, 900)
            << QRect(100, 50, 1600, 900) << QSize(900, 750);
        // The size shrinks to the room there is, but the minimum width stays 900: it never follows
        // an enlarged window.
        QTest::newRow("enlarged by the user, on a smaller screen now")
            << QRect(0, 0, 1366, 768) << true << x11Frame << QRect(100, 50, 1600, 900)
            << QRect(1, 24, 1364, 743) << QSize(900, 743);
        // This screen allows the full minimum height, so 575 grows to 750; y can stay, as 24 + 750
        // + 1 = 775 is within 1080.
        QTest::newRow("shrunk for a small screen, back on a large one")
            << QRect(0, 0, 1920, 1080) << true << x11Frame << QRect(123, 24, 900, 575)
            << QRect(123, 24, 900, 750) << QSize(900, 750);
        // With the work area unknown, 32 px at the top stay free: y is 32 + 30 = 62 and the height
        // 768 − 62 − 3 = 703.
        QTest::newRow("Wayland 1366×768: under a 32 px panel")
            << QRect(0, 0, 1366, 768) << false << waylandFrame << preferred
            << QRect(200, 62, 900, 703) << QSize(900, 703);
        QTest::newRow("Wayland 1920×1080: as preferred")
            << QRect(0, 0, 1920, 1080) << false << waylandFrame << preferred << preferred
            << QSize(900, 750);
    }
    void windowFitsTheScreen() {
        QFETCH(QRect, available);
        QFETCH(bool, workAreaKnown);
        QFETCH(QMargins, frame);
        QFETCH(QRect, wanted);
        QFETCH(QRect, geometry);
        QFETCH(QSize, minimum);

        const QRect area = usableArea(available, workAreaKnown);
        const WindowFit fit = fitWindow(area, frame, wanted);

        QCOMPARE(fit.geometry, geometry);
        QCOMPARE(fit.minimumSize, minimum);
        // The geometry is the client area alone, so the frame is added before testing that
        // everything fits.
        QVERIFY(area.contains(fit.geometry.marginsAdded(frame)));
        QCOMPARE(fit.minimumSize.boundedTo(preferredMinimumWindowSize), fit.minimumSize);
        QCOMPARE(fit.geometry.size().expandedTo(fit.minimumSize), fit.geometry.size());
        // Fitting again changes nothing: the window settles.
        QCOMPARE(fitWindow(area, frame, fit.geometry), fit);
    }

    void preferredGeometryIsTheRectangleFrom200x100To1100x850() {
        // QRect's two-point form includes the bottom right pixel, hence the − 1: the width is 1099
        // − 200 + 1 = 900.
        QCOMPARE(preferredWindowGeometry, QRect(QPoint(200, 100), QPoint(1100 - 1, 850 - 1)));
        QCOMPARE(preferredMinimumWindowSize, QSize(900, 750));
    }
};

QTEST_APPLESS_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
