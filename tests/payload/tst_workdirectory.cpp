#include "payload/workdirectory.h"
#include "sharedvariables.h"

#include <QTest>

using namespace pemora;

// Where the work directory lies: in the temporary directory, unless that forbids running
// programs and the user has a cache directory.
class TestWorkDirectory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choice_data() {
        QTest::addColumn<QString>("temporary");
        QTest::addColumn<bool>("forbidsPrograms");
        QTest::addColumn<QString>("cache");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("moved");

        QTest::newRow("temporary directory") << "/tmp" << false << "/home/u/.cache"
                                             << "/tmp/Pemora01FirmwareUpdater/" << false;
        QTest::newRow("a trailing slash is kept as it is")
            << "/tmp/" << false << "/home/u/.cache"
            << "/tmp//Pemora01FirmwareUpdater/" << false;
        QTest::newRow("noexec temporary directory")
            << "/tmp" << true << "/home/u/.cache"
            << "/home/u/.cache/Pemora01FirmwareUpdater/" << true;
        // Nowhere better to go: the write will say why avrdude cannot run.
        QTest::newRow("noexec, no cache directory known")
            << "/tmp" << true << ""
            << "/tmp/Pemora01FirmwareUpdater/" << false;
    }
    void choice() {
        QFETCH(QString, temporary);
        QFETCH(bool, forbidsPrograms);
        QFETCH(QString, cache);
        QFETCH(QString, path);
        QFETCH(bool, moved);

        const WorkDirectoryChoice choice = chooseWorkDirectory(temporary, forbidsPrograms, cache);
        QCOMPARE(choice.path, path);
        QCOMPARE(choice.movedOutOfTemporaryDirectory, moved);
    }

    void anOrdinaryTemporaryDirectoryIsUsed() {
        test::TemporaryDirectoryFixture temporary;
        QVERIFY(!forbidsRunningPrograms(temporary.path()));
        QCOMPARE(workDirectory(), temporary.path() + QStringLiteral("/Pemora01FirmwareUpdater/"));
    }
};

QTEST_GUILESS_MAIN(TestWorkDirectory)
#include "tst_workdirectory.moc"
