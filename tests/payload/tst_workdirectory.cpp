#include "common/sharedvariables.h"
#include "environmentoverride.h"
#include "payload/workdirectory.h"
#include "scratchmount.h"
#include "sharedvariables.h"

#include <QDir>
#include <QTest>
#include <optional>
#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace pemora;

namespace {

// Sets or unsets one variable for the life of the object, and puts back what was there.
QString passwordDatabaseHome() {
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

} // namespace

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

    void userCacheDirectory_data() {
        QTest::addColumn<std::optional<QByteArray>>("cacheHome");
        QTest::addColumn<std::optional<QByteArray>>("home");
        QTest::addColumn<QString>("expected");

        const std::optional<QByteArray> unset;
        QTest::newRow("XDG_CACHE_HOME") << std::optional<QByteArray>("/var/cache/u/") << unset
                                        << QStringLiteral("/var/cache/u");
        QTest::newRow("HOME") << unset << std::optional<QByteArray>("/home/u")
                              << QStringLiteral("/home/u/.cache");
        QTest::newRow("a relative XDG_CACHE_HOME is ignored")
            << std::optional<QByteArray>("cache") << std::optional<QByteArray>("/home/u")
            << QStringLiteral("/home/u/.cache");
        QTest::newRow("HOME is the root directory: no doubled separator")
            << unset << std::optional<QByteArray>("/") << QStringLiteral("/.cache");
        QTest::newRow("HOME unset: the password database's home")
            << unset << unset << passwordDatabaseHome() + QStringLiteral("/.cache");
        QTest::newRow("HOME empty: the password database's home")
            << unset << std::optional<QByteArray>("")
            << passwordDatabaseHome() + QStringLiteral("/.cache");
    }
    void userCacheDirectory() {
        QFETCH(std::optional<QByteArray>, cacheHome);
        QFETCH(std::optional<QByteArray>, home);
        QFETCH(QString, expected);

        const test::EnvironmentOverride cacheHomeVariable(QStringLiteral("XDG_CACHE_HOME"),
                                                          cacheHome);
        const test::EnvironmentOverride homeVariable(QStringLiteral("HOME"), home);
        QCOMPARE(pemora::userCacheDirectory(), expected);
        QVERIFY(!pemora::userCacheDirectory().contains(QStringLiteral("//")));
    }
};

QTEST_GUILESS_MAIN(TestWorkDirectory)
#include "tst_workdirectory.moc"
