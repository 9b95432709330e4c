/*
 * Runs startUp() on a bare QMainWindow and checks what it leaves behind: the shared temporary
 * path, the window's title and geometry, the central frame, and the application icon. Each test
 * points TMPDIR at an existing or a missing folder before calling startUp(), since that choice
 * decides whether the window gets a frame. The shared-variables fixture is rebuilt around each
 * test and each data row, so no path carries over from one to the next.
 */
#include "app/appframe.h"
#include "app/startup.h"
#include "common/sharedvariables.h"
#include "consolecapture.h"
#include "payload/assetnames.h"
#include "payload/workdirectory.h"
#include "sharedvariables.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace pemora;

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_shared.emplace(); }
    void cleanup() {
        // Each test makes its QTemporaryDir before setting TMPDIR. Left set, the variable would
        // name a folder already removed, and the next QTemporaryDir could not be created.
        qunsetenv("TMPDIR");
        m_shared.reset();
    }

    void windowAndFrameAfterTheTemporaryDirectory() {
        QTemporaryDir temporary;
        qputenv("TMPDIR", temporary.path().toUtf8());

        QMainWindow window;
        startUp(window);

        QCOMPARE(tempDirPath, temporary.path());
        QCOMPARE(window.windowTitle(), QStringLiteral("Pemora01 Update App ver.1.2.00"));
        QCOMPARE(window.geometry(), QRect(200, 100, 900, 750));
        QCOMPARE(window.minimumSize(), QSize(900, 750));
        // Qt's default maximum: the window may grow but not shrink below 900×750.
        QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(window.isVisible());
        auto *frame = qobject_cast<AppFrame *>(window.centralWidget());
        QVERIFY(frame);
        QCOMPARE(frame->palette().color(QPalette::Highlight), QColor(0xff377a8aU));
        auto *logo = frame->findChild<QLabel *>("logo");
        QCOMPARE(logo->width(), 150);
        QVERIFY(!logo->pixmap().isNull());
    }

    void missingTemporaryDirectoryLeavesTheWindowEmpty() {
        QTemporaryDir temporary;
        qputenv("TMPDIR", (temporary.path() + "/missing").toUtf8());

        QMainWindow window;
        // Must exist before startUp(), which writes the message during the call.
        ConsoleCapture errors(ConsoleCapture::Stream::Error);
        startUp(window);

        QVERIFY(errors.text().contains(QStringLiteral("Unable to get temporary directory")));
        QVERIFY(tempDirPath.isEmpty());
        QVERIFY(!window.centralWidget());
        QCOMPARE(window.windowTitle(), QStringLiteral("Pemora01 Update App ver.1.2.00"));
    }

    // The icon is handed over only once the window has shown something, the wizard or nothing.
    void theIconFollowsTheWindowsFirstPaint_data() {
        QTest::addColumn<bool>("temporaryDirectory");
        QTest::newRow("the wizard") << true;
        QTest::newRow("the window left empty") << false;
    }

    void theIconFollowsTheWindowsFirstPaint() {
        QFETCH(bool, temporaryDirectory);
        QTemporaryDir temporary;
        // For false the path gains "/missing", a subfolder that is never created.
        qputenv("TMPDIR", (temporary.path() + (temporaryDirectory ? "" : "/missing")).toUtf8());
        // The icon belongs to the application and outlives the window, so the first row's icon
        // would fail the null check in the second.
        QApplication::setWindowIcon(QIcon());

        QMainWindow window;
        const ConsoleCapture errors(ConsoleCapture::Stream::Error);
        startUp(window);
        QVERIFY(QApplication::windowIcon().isNull());
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Retries while running the event loop, as the icon may arrive after the window is
        // exposed.
        QTRY_VERIFY(!QApplication::windowIcon().isNull());
        const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
        QCOMPARE(sizes.size(), 7);
        QCOMPARE(sizes.first(), QSize(16, 16));
        QCOMPARE(sizes.last(), QSize(128, 128));
    }

private:
    std::optional<test::SharedVariablesFixture> m_shared;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
