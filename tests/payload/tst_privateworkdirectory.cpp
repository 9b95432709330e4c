/*
 * Checks that securePrivateWorkDirectory() leaves the work directory and its avrdude folder at
 * mode 0700, or throws an Error that names the path it refused. The global rows run the cases
 * twice, once with an ordinary temporary directory and once with a noexec one that sends the work
 * directory to the cache. Before a case, init() builds these places and records the expected paths
 * in m_base and m_work. The case then prepares what lies there, calls securingError() and reads
 * the modes back, and cleanup() undoes the places.
 */
#include "common/error.h"
#include "common/sharedvariables.h"
#include "payload/assetnames.h"
#include "payload/privateworkdirectory.h"
#include "payload/workdirectory.h"
#include "scratchmount.h"
#include "sharedvariables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pemora;

namespace {

// Mode bits of path itself, not of what a link points to; -1 when it does not exist.
int modeOf(const QString &path) {
    struct stat status {};
    // The mask 07777 keeps the set-id and sticky bits next to the permissions, so 01770 and 0770
    // compare as different.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                      : -1;
}

// Turns the outcome into text: the message of the Error thrown, or an empty string when nothing is
// thrown. A case that expects success compares with the empty string, so a failure prints its
// reason.
QString securingError() {
    try {
        securePrivateWorkDirectory();
    } catch (const Error &error) {
        return error.message();
    }
    return QString();
}

} // namespace

// Every check holds wherever the work directory lies: in the temporary directory, or in the
// user's cache directory when the temporary one forbids running programs.
class TestPrivateWorkDirectory : public QObject {
    Q_OBJECT

private:
    QString basePath(const QString &name) const { return m_base + u'/' + name; }

private Q_SLOTS:
    // Global data multiplies with a function's own rows: the three rows of
    // tightensLooseModesOfOurOwn run six times.
    void initTestCase_data() {
        QTest::addColumn<bool>("temporaryForbidsPrograms");
        QTest::newRow("in the temporary directory") << false;
        QTest::newRow("in the cache, the temporary directory mounted noexec") << true;
    }

    void init() {
        QFETCH_GLOBAL(bool, temporaryForbidsPrograms);
        m_tempDir.emplace();
        m_base = m_tempDir->path();
        if (temporaryForbidsPrograms) {
            m_noexec.emplace(MS_NOEXEC);
            // Where the mount is refused, the row is skipped with the reason given rather than
            // failed.
            if (!m_noexec->mounted())
                QSKIP(qPrintable(m_noexec->refusal()));
            tempDirPath = m_noexec->path();
            m_cache.emplace();
            // The variable names a folder inside m_cache, because QTemporaryDir has already
            // created m_cache itself and the row needs a cache directory that does not exist.
            qputenv("XDG_CACHE_HOME", m_cache->filePath(QStringLiteral("cache")).toUtf8());
            m_base = m_cache->filePath(QStringLiteral("cache"));
            // The cache directory itself need not exist yet.
            QVERIFY(!QFileInfo::exists(m_base));
        }
        m_work = basePath(QStringLiteral("Pemora01FirmwareUpdater"));
        // The cases rest on this: were workDirectory() elsewhere, they would prepare one directory
        // and secure another.
        QCOMPARE(workDirectory(), m_work + u'/');
    }

    // The environment outlives a row, so a variable left set would point the next row at a cache
    // folder already removed. Resetting an optional that a row never filled does nothing.
    void cleanup() {
        qunsetenv("XDG_CACHE_HOME");
        m_cache.reset();
        m_noexec.reset();
        m_tempDir.reset();
    }

    void createsMissingDirectoriesPrivate() {
        QCOMPARE(securingError(), QString());
        QCOMPARE(modeOf(m_work), 0700);
        QCOMPARE(modeOf(m_work + QStringLiteral("/avrdude")), 0700);
    }

    void tightensLooseModesOfOurOwn_data() {
        QTest::addColumn<int>("workMode");
        QTest::addColumn<int>("avrdudeMode");
        QTest::newRow("world-writable work directory") << 0777 << 0700;
        QTest::newRow("readable avrdude folder") << 0700 << 0755;
        // The sticky bit has to go too: 01770 must end as 0700, not as 01700.
        QTest::newRow("sticky group-writable work directory") << 01770 << 0750;
    }

    void tightensLooseModesOfOurOwn() {
        QFETCH(int, workMode);
        QFETCH(int, avrdudeMode);
        QVERIFY(QDir().mkpath(m_work + QStringLiteral("/avrdude")));
        // The modes that mkpath gives depend on the umask; chmod sets exactly the bits of the row.
        QCOMPARE(::chmod(QFile::encodeName(m_work + QStringLiteral("/avrdude")).constData(),
                         mode_t(avrdudeMode)),
                 0);
        QCOMPARE(::chmod(QFile::encodeName(m_work).constData(), mode_t(workMode)), 0);

        QCOMPARE(securingError(), QString());
        QCOMPARE(modeOf(m_work), 0700);
        QCOMPARE(modeOf(m_work + QStringLiteral("/avrdude")), 0700);
    }

    // The refused path is named, and what it points to is left as it was.
    void refusesSymbolicLinks_data() {
        QTest::addColumn<QString>("linkName");
        QTest::newRow("work directory") << QStringLiteral("Pemora01FirmwareUpdater");
        QTest::newRow("avrdude folder") << QStringLiteral("Pemora01FirmwareUpdater/avrdude");
    }

    void refusesSymbolicLinks() {
        QFETCH(QString, linkName);
        const QString elsewhere = basePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        // 0755 differs from the 0700 that securing sets, so a chmod that followed the link would
        // show below.
        QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
        // Makes the link's parent a real directory: m_base for the first row, which the cache
        // variant has not created yet, and m_work for the second.
        QVERIFY(QDir().mkpath(QFileInfo(basePath(linkName)).path()));
        QVERIFY(QFile::link(elsewhere, basePath(linkName)));

        const QString error = securingError();

        QVERIFY2(error.contains(basePath(linkName)) &&
                     error.contains(QStringLiteral("symbolic link")),
                 qPrintable(error));
        QCOMPARE(modeOf(elsewhere), 0755);
        QVERIFY(!QFileInfo::exists(elsewhere + QStringLiteral("/avrdude")));
    }

    void refusesRegularFile() {
        // In the cache variant m_base does not exist yet, and opening the file would fail without
        // it.
        QVERIFY(QDir().mkpath(m_base));
        QFile file(m_work);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const QString error = securingError();
        QVERIFY2(error.contains(m_work), qPrintable(error));
    }

    void refusesDirectoryOfAnotherUser() {
        if (::geteuid() != 0) {
            QSKIP("Handing a directory to another user needs root.");
        }
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QVERIFY(QDir().mkpath(m_work));
        QCOMPARE(::chmod(QFile::encodeName(m_work).constData(), 0777), 0);
        // Root may change the mode of any user's directory, so the refusal has to come from a look
        // at the owner, not from a system call that fails.
        QCOMPARE(::chown(QFile::encodeName(m_work).constData(), nobody->pw_uid, nobody->pw_gid), 0);

        const QString error = securingError();

        QVERIFY2(error.contains(m_work) && error.contains(QStringLiteral("another user")),
                 qPrintable(error));
        QCOMPARE(modeOf(m_work), 0777);
        QVERIFY(!QFileInfo::exists(m_work + QStringLiteral("/avrdude")));
    }

private:
    std::optional<pemora::test::TemporaryDirectoryFixture> m_tempDir;
    std::optional<pemora::test::ScratchMount> m_noexec;
    std::optional<QTemporaryDir> m_cache;
    QString m_base;
    QString m_work;
};

QTEST_MAIN(TestPrivateWorkDirectory)
#include "tst_privateworkdirectory.moc"
