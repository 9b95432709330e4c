/*
 * Writes files with writeWholeFile in a temporary directory and then inspects the result
 * separately: the bytes, the directory's entries, the permission bits and the file type. Qt Test
 * calls init before and cleanup after each test function and each data row, so no row sees files
 * left by another. The helpers report a missing file as a special value, which then shows up as a
 * plain mismatch in the comparison.
 */
#include "common/error.h"
#include "common/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace pemora;

namespace {

// The marker text keeps a file that cannot be opened apart from one that is empty, which the
// "empty" row expects.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// lstat describes a link itself, not its target. A result of 0 means there is no entry, since an
// existing one has file type bits set.
mode_t modeOf(const QString &path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// The mask can only be read by setting it, so it is 0 for a moment and then put back. With a mask
// of 022 the result is 0644.
mode_t defaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

class TestWholeFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_dir.emplace(); }
    void cleanup() { m_dir.reset(); }

    void writesExactlyTheBytes_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("new file") << QByteArray() << QByteArray("clear text");
        // If the old content were only overwritten in place, 4995 of the 5000 bytes would remain
        // after "short".
        QTest::newRow("longer file") << QByteArray(5000, 'x') << QByteArray("short");
        QTest::newRow("empty") << QByteArray("old") << QByteArray();
    }
    void writesExactlyTheBytes() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, bytes);
        const QString path = m_dir->filePath(QStringLiteral("file"));
        if (!before.isEmpty())
            writeWholeFile(path, before);

        writeWholeFile(path, bytes);

        QCOMPARE(contentOf(path), bytes);
        // Nothing is left beside it.
        QCOMPARE(
            QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("file")});
    }

    void permissionsOfAnExistingFileStay() {
        const QString path = m_dir->filePath(QStringLiteral("avrdude"));
        writeWholeFile(path, "old");
        // New files start from 0666, which has no execute bits, so 0750 can only come from the
        // existing file.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0750) == 0);

        writeWholeFile(path, "new");

        QCOMPARE(modeOf(path) & 07777, mode_t(0750));
        // Mode 0 proves that "fresh" does not exist yet, so the mode compared below is that of a
        // newly created file.
        QCOMPARE(modeOf(m_dir->filePath(QStringLiteral("fresh"))), mode_t(0));
        writeWholeFile(m_dir->filePath(QStringLiteral("fresh")), "x");
        QCOMPARE(modeOf(m_dir->filePath(QStringLiteral("fresh"))) & 07777, defaultFileMode());
    }

    // A link planted where the program writes must not let it write elsewhere: the link is
    // replaced by the program's own file, and what it pointed to stays as it was.
    void plantedLinkIsReplacedNotFollowed_data() {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to an existing file") << true;
        QTest::newRow("link to nothing yet") << false;
    }
    void plantedLinkIsReplacedNotFollowed() {
        QFETCH(bool, targetExists);
        const QString victim = m_dir->filePath(QStringLiteral("victim"));
        if (targetExists) {
            writeWholeFile(victim, "precious");
            QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0644) == 0);
        }
        const QString path = m_dir->filePath(QStringLiteral("avrdude.conf"));
        // The link is made at path and points to victim; in the second row it dangles.
        QVERIFY(QFile::link(victim, path));

        writeWholeFile(path, "clear text");

        QVERIFY(S_ISREG(modeOf(path)));
        QCOMPARE(contentOf(path), QByteArray("clear text"));
        QCOMPARE(modeOf(path) & 07777, defaultFileMode());
        if (targetExists) {
            QCOMPARE(contentOf(victim), QByteArray("precious"));
            QCOMPARE(modeOf(victim) & 07777, mode_t(0644));
        } else {
            QVERIFY(!QFileInfo::exists(victim));
        }
    }

    void missingDirectoryIsAnError() {
        const QString path = m_dir->filePath(QStringLiteral("missing/file"));
        // The macro does not hand over the exception, so the call is repeated below to read its
        // message.
        QVERIFY_THROWS_EXCEPTION(Error, writeWholeFile(path, "x"));
        try {
            writeWholeFile(path, "x");
        } catch (const Error &error) {
            QVERIFY2(error.message().contains(path), error.what());
        }
    }

private:
    std::optional<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
