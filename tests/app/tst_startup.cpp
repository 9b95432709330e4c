#include "app/appframe.h"
#include "app/startup.h"
#include "common/sharedvariables.h"
#include "consolecapture.h"
#include "payload/assetnames.h"
#include "payload/workdirectory.h"
#include "sharedvariables.h"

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
        ConsoleCapture errors(ConsoleCapture::Stream::Error);
        startUp(window);

        QVERIFY(errors.text().contains(QStringLiteral("Unable to get temporary directory")));
        QVERIFY(tempDirPath.isEmpty());
        QVERIFY(!window.centralWidget());
        QCOMPARE(window.windowTitle(), QStringLiteral("Pemora01 Update App ver.1.2.00"));
    }

private:
    std::optional<test::SharedVariablesFixture> m_shared;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
