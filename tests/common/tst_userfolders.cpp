/*
 * Tests how the user's cache folder is found, how the home path is shortened in text, and how a
 * private folder is made or refused. The first two are steered through XDG_CACHE_HOME and HOME,
 * which the tests override for the length of one row. The last works on real files in a temporary
 * folder and reads the permission bits back from the file system. Expected values that depend on
 * the account come from the password database, so the rows do not assume a certain user.
 */
#include "common/userfolders.h"
#include "environmentoverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pemora;
using namespace Qt::StringLiterals;

namespace {

// Looks up the effective user's entry and gives a null string if there is none. HOME plays no
// part, which makes it usable as the expected value when HOME is unset or empty.
QString passwordDatabaseHome() {
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

// Gives the permission bits together with setuid, setgid and sticky, or -1 on failure, which
// equals no real mode. lstat does not follow a link in the last name, so a link standing in for a
// folder would not pass with its target's mode.
int modeOf(const QString &path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                      : -1;
}

// What stands where the private folder is asked for, made in the test's scratch folder.
enum class Existing { Nothing, OpenFolder, PrivateFolder, SymbolicLink, File };

} // namespace

// The user's folders: where the XDG rules put them, the home folder written "~", and the folders
// made private to the user.
class TestUserFolders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void userCacheDirectory_data() {
        QTest::addColumn<std::optional<QByteArray>>("cacheHome");
        QTest::addColumn<std::optional<QByteArray>>("home");
        QTest::addColumn<QString>("expected");

        // No value means the variable is absent, which differs from a value that is empty; both
        // cases have a row below.
        const std::optional<QByteArray> unset;
        // The closing slash of the variable's value must be gone from the result.
        QTest::newRow("XDG_CACHE_HOME") << std::optional<QByteArray>("/var/cache/u/") << unset
                                        << QStringLiteral("/var/cache/u");
        QTest::newRow("HOME") << unset << std::optional<QByteArray>("/home/u")
                              << QStringLiteral("/home/u/.cache");
        QTest::newRow("a relative XDG_CACHE_HOME is ignored")
            << std::optional<QByteArray>("cache") << std::optional<QByteArray>("/home/u")
            << QStringLiteral("/home/u/.cache");
        // Plain joining of "/" and "/.cache" would give "//.cache".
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

        // Both overrides are named locals so that they last through the calls below; an unnamed
        // temporary would end with its own statement.
        const test::EnvironmentOverride cacheHomeVariable(QStringLiteral("XDG_CACHE_HOME"),
                                                          cacheHome);
        const test::EnvironmentOverride homeVariable(QStringLiteral("HOME"), home);
        // The qualification is needed: inside the class the bare name means this test slot, not
        // the function under test.
        QCOMPARE(pemora::userCacheDirectory(), expected);
        QVERIFY(!pemora::userCacheDirectory().contains(QStringLiteral("//")));
    }

    void homeWrittenAsTilde_data() {
        QTest::addColumn<QString>("homePath");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");

        const QString home = u"/home/ann"_s;
        QTest::newRow("a path inside") << home << u"'/home/ann/.cache/x'"_s << u"'~/.cache/x'"_s;
        QTest::newRow("the home itself, twice")
            << home << u"/home/ann and \"/home/ann\""_s << u"~ and \"~\""_s;
        // The home path is replaced only where the name really ends. Here it goes on with a
        // letter, a dash or a dot, so each path belongs to someone else and stays as it is.
        QTest::newRow("another user's home that begins the same")
            << home << u"/home/anna/x /home/ann-old /home/ann.bak"_s
            << u"/home/anna/x /home/ann-old /home/ann.bak"_s;
        // The dot has to match literally. Used as a pattern, "/home/a.b" would also match
        // "/home/aXb".
        QTest::newRow("a home with a dot in its name")
            << u"/home/a.b"_s << u"/home/a.b/x /home/aXb/x"_s << u"~/x /home/aXb/x"_s;
        // With "/" as home, replacing would turn the separators of every path into tildes.
        QTest::newRow("root as home changes nothing") << u"/"_s << u"/etc/x"_s << u"/etc/x"_s;
    }
    void homeWrittenAsTilde() {
        QFETCH(QString, homePath);
        QFETCH(QString, text);
        QFETCH(QString, written);
        const test::EnvironmentOverride someone(QStringLiteral("HOME"), homePath.toLocal8Bit());

        QCOMPARE(withHomeAsTilde(text), written);
    }

    void privateFolder_data() {
        QTest::addColumn<Existing>("existing");
        QTest::addColumn<QString>("refusal");

        QTest::newRow("missing, with a missing folder above") << Existing::Nothing << QString();
        QTest::newRow("the user's, open to others") << Existing::OpenFolder << QString();
        QTest::newRow("the user's, private already") << Existing::PrivateFolder << QString();
        QTest::newRow("a symbolic link to a folder")
            << Existing::SymbolicLink << u"it is a symbolic link"_s;
        // "File exists" is the system's wording for EEXIST.
        QTest::newRow("a file") << Existing::File << u"File exists"_s;
    }
    void privateFolder() {
        QFETCH(Existing, existing);
        QFETCH(QString, refusal);
        QTemporaryDir scratch;
        const QString above = scratch.filePath(u"above"_s);
        const QString folder = above + u"/folder"_s;
        // Target of the symbolic link row. It starts at 0755, so a change made through the link
        // would show up as a different mode.
        const QString elsewhere = scratch.filePath(u"elsewhere"_s);
        QVERIFY(QDir().mkpath(elsewhere));
        QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
        // In the Nothing row both levels stay missing, so the function has to create the parent
        // too.
        if (existing != Existing::Nothing)
            QVERIFY(QDir().mkpath(above));
        switch (existing) {
        case Existing::OpenFolder:
        case Existing::PrivateFolder:
            QVERIFY(QDir().mkpath(folder));
            // Set explicitly, because the mode mkpath leaves depends on the process's umask.
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(),
                             existing == Existing::OpenFolder ? 0755 : 0700),
                     0);
            break;
        case Existing::SymbolicLink:
            QVERIFY(QFile::link(elsewhere, folder));
            break;
        case Existing::File:
            // Opening for writing creates the empty file; the temporary QFile closes it at the end
            // of the statement.
            QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
            break;
        case Existing::Nothing:
            break;
        }

        try {
            // A closing "/" must not make the kernel follow a link in the last name.
            QCOMPARE(makePrivateFolder(folder + u'/'), FolderOwner::User);
            // Reached only if nothing was thrown, which is right just for rows without a refusal
            // text.
            QVERIFY2(refusal.isEmpty(), "accepted what it must refuse");
        } catch (const FolderError &error) {
            // The error names the folder without the closing slash that was passed in.
            QCOMPARE(error.folder(), folder);
            // For a row that should succeed, refusal is empty, so an unexpected error fails here
            // and its reason is printed.
            QCOMPARE(error.reason(), refusal);
            QCOMPARE(modeOf(elsewhere), 0755);
            return;
        }
        // Holds for all accepted rows: a folder at 0755 is tightened, one at 0700 is kept, a new
        // one starts private.
        QCOMPARE(modeOf(folder), 0700);
        // Checked only when the function made the parent. In the other rows the test made it, with
        // a mode that depends on the umask.
        if (existing == Existing::Nothing)
            QCOMPARE(modeOf(above), 0700);
    }
};

QTEST_GUILESS_MAIN(TestUserFolders)
#include "tst_userfolders.moc"
