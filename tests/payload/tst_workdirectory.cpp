#include "common/sharedvariables.h"
#include "payload/workdirectory.h"
#include "scratchmount.h"
#include "sharedvariables.h"

#include <QDir>
#include <QTest>
#include <sys/mount.h>
#include <unistd.h>

using namespace pemora;

// Where the work directory lies: in the temporary directory, unless that forbids running
// programs and the user has a cache directory that allows them.
class TestWorkDirectory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choice_data() {
        QTest::addColumn<QString>("temporary");
        QTest::addColumn<bool>("forbidsPrograms");
        QTest::addColumn<QString>("cache");
        QTest::addColumn<bool>("cacheForbidsPrograms");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<bool>("nowhere");

        QTest::newRow("temporary directory") << "/tmp" << false << "/home/u/.cache" << false
                                             << "/tmp/Pemora01FirmwareUpdater/" << false << false;
        QTest::newRow("a trailing slash is kept as it is")
            << "/tmp/" << false << "/home/u/.cache" << false << "/tmp//Pemora01FirmwareUpdater/"
            << false << false;
        QTest::newRow(
            "a noexec cache does not matter while the temporary directory allows programs")
            << "/tmp" << false << "/home/u/.cache" << true << "/tmp/Pemora01FirmwareUpdater/"
            << false << false;
        QTest::newRow("noexec temporary directory")
            << "/tmp" << true << "/home/u/.cache" << false
            << "/home/u/.cache/Pemora01FirmwareUpdater/" << true << false;
        // Nowhere better to go: the write says that avrdude cannot run.
        QTest::newRow("noexec, no cache directory known")
            << "/tmp" << true << "" << false << "/tmp/Pemora01FirmwareUpdater/" << false << true;
        QTest::newRow("noexec temporary directory and noexec cache")
            << "/tmp" << true << "/home/u/.cache" << true << "/tmp/Pemora01FirmwareUpdater/"
            << false << true;
    }
    void choice() {
        QFETCH(QString, temporary);
        QFETCH(bool, forbidsPrograms);
        QFETCH(QString, cache);
        QFETCH(bool, cacheForbidsPrograms);
        QFETCH(QString, path);
        QFETCH(bool, moved);
        QFETCH(bool, nowhere);

        const WorkDirectoryChoice choice =
            chooseWorkDirectory(temporary, forbidsPrograms, cache, cacheForbidsPrograms);
        QCOMPARE(choice.path, path);
        QCOMPARE(choice.movedOutOfTemporaryDirectory, moved);
        QCOMPARE(choice.noPlaceAllowsPrograms, nowhere);
    }

    void anOrdinaryTemporaryDirectoryIsUsed() {
        test::TemporaryDirectoryFixture temporary;
        QVERIFY(!forbidsRunningPrograms(temporary.path()));
        QCOMPARE(workDirectory(), temporary.path() + QStringLiteral("/Pemora01FirmwareUpdater/"));
    }

    // The cache directory is checked before the work directory is made in it, so a folder that
    // does not exist yet is judged by the mount it would be made on.
    void aPathNotMadeYetIsJudgedByItsMount() {
        const test::ScratchMount noexec(MS_NOEXEC);
        if (!noexec.mounted())
            QSKIP(qPrintable(noexec.refusal()));
        const QString notYet = noexec.path() + QStringLiteral("/.cache/deeper");
        QVERIFY(!QFileInfo::exists(notYet));
        QVERIFY(forbidsRunningPrograms(notYet));
        QVERIFY(!forbidsRunningPrograms(QDir::tempPath() + QStringLiteral("/no/such/folder")));
    }
};

QTEST_GUILESS_MAIN(TestWorkDirectory)
#include "tst_workdirectory.moc"
