/*
 * Checks how assets get from the Qt resources into the work directory, one at a time through
 * saveFileFromAssets() and as the set of three through stageAssets(). Each case starts with a
 * fresh temporary directory, and the staged files are compared with the bytes that assetBytes()
 * reads straight from the resources. The registered resources are shared by the whole process:
 * partial_payload is taken out before the first case, and the case that removes the shipped assets
 * has to put them back for the cases after it.
 */
#include "common/sharedvariables.h"
#include "consolecapture.h"
#include "payload/assetnames.h"
#include "payload/staging.h"
#include "payload/workdirectory.h"
#include "sharedvariables.h"
#include "taskoutcome.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace pemora;
using pemora::test::runToEnd;

namespace {

#ifdef Q_OS_MACOS
const QString avrdudeSource = QStringLiteral("avrdude/macOS/avrdude");
#else
const QString avrdudeSource = QStringLiteral("avrdude/linux/avrdude");
#endif
// The target name is the same on each platform although the source differs. The other two files
// keep their asset path as their path in the work directory.
const QString avrdudeTarget = QStringLiteral("avrdude/avrdude");
const QString firmwareFile = QStringLiteral("avrdude/Pemora01_V1200.enc");
const QString confFile = QStringLiteral("avrdude/avrdude.enc");

// A missing asset and an empty one both give an empty array, so a case that relies on the content
// has to know that the asset is there.
QByteArray assetBytes(const QString &source) {
    QFile asset(QStringLiteral(":/assets/") + source);
    return asset.open(QIODevice::ReadOnly) ? asset.readAll() : QByteArray();
}

// The marker keeps a missing file from comparing as equal to an empty or missing asset, for which
// assetBytes() returns no bytes.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed check in here returns from this helper alone: the calling case is marked as failed but
// runs on.
void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

// Lists folders as well as files, but not hidden entries. A directory that does not exist gives an
// empty list, just like an empty one.
QStringList filesUnder(const QString &directory) {
    QStringList names = QDir(directory).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    // This sort goes by character code, capitals first: Pemora01_V1200.enc, avrdude, avrdude.enc.
    // Expected lists have to be in that order.
    names.sort();
    return names;
}

} // namespace

class TestStaging : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The test's own stand-in for the avrdude asset is registered only when a case asks for it.
    void initTestCase() { Q_CLEANUP_RESOURCE(partial_payload); }

    // The cases use tempDirPath and workDirectory() without setting them; it is this fixture that
    // points both at its own directory.
    void init() { m_tempDir.emplace(); }

    void cleanup() { m_tempDir.reset(); }

    void savesAssetUnderWorkDirectory() {
        // Neither of the two folders exists yet, so the save has to create them.
        const QString target = QStringLiteral("deeper/still/copy.enc");
        ConsoleCapture console;
        const auto outcome = runToEnd(saveFileFromAssets(firmwareFile, target));
        // Taken before the checks, so that nothing they print can be among the lines.
        const QStringList lines = console.lines();

        const QString targetPath =
            tempDirPath + QStringLiteral("/Pemora01FirmwareUpdater/") + target;
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.value, targetPath);
        QCOMPARE(lines, {QStringLiteral("DEBUG: Movefile from assets/") + firmwareFile +
                         QStringLiteral(" to ") + targetPath});
        // With an empty asset, an empty copy would pass the comparison that follows.
        QVERIFY(!assetBytes(firmwareFile).isEmpty());
        QCOMPARE(contentOf(targetPath), assetBytes(firmwareFile));
    }

    // The console line comes first; nothing, not even a directory, is created.
    void refusesMissingOrEmptyAsset_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("missing") << QStringLiteral("avrdude/no-such-asset.enc");
        QTest::newRow("empty") << QStringLiteral("test/empty.bin");
    }

    void refusesMissingOrEmptyAsset() {
        QFETCH(QString, source);
        ConsoleCapture console;
        const auto outcome = runToEnd(saveFileFromAssets(source, QStringLiteral("avrdude/x")));
        const QStringList lines = console.lines();

        QVERIFY2(outcome.error.contains(QStringLiteral("assets/") + source) &&
                     outcome.error.contains(
                         QStringLiteral("The asset does not exist or has empty data.")),
                 qPrintable(outcome.error));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(QStringLiteral("DEBUG: Movefile from assets/") + source));
        // The list is taken one level above the work directory, so even an empty
        // Pemora01FirmwareUpdater folder would fail here.
        QCOMPARE(filesUnder(tempDirPath), QStringList());
    }

    // Links planted at the staged paths before the folder was private are replaced by the staged
    // files; what they pointed to stays untouched.
    void stagingReplacesPlantedLinks() {
        const QString victim = m_tempDir->filePath(QStringLiteral("victim"));
        QFile victimFile(victim);
        QVERIFY(victimFile.open(QIODevice::WriteOnly));
        victimFile.write("precious");
        victimFile.close();
        QVERIFY(QDir().mkpath(workDirectory() + QStringLiteral("avrdude")));
        // These are the three paths that stageAssets() writes, so each write meets a link.
        const QStringList staged{avrdudeTarget, firmwareFile, confFile};
        for (const QString &path : staged)
            QVERIFY(QFile::link(victim, workDirectory() + path));

        QCOMPARE(runToEnd(stageAssets()).error, QString());

        QCOMPARE(contentOf(victim), QByteArray("precious"));
        // Reading follows links, so the content alone could look right even if the bytes had gone
        // through the link.
        for (const QString &path : staged)
            QVERIFY2(!QFileInfo(workDirectory() + path).isSymLink(), qPrintable(path));
        QVERIFY(contentOf(workDirectory() + avrdudeTarget) == assetBytes(avrdudeSource));
        QVERIFY(contentOf(workDirectory() + confFile) == assetBytes(confFile));
    }

    void stagesIntoFreshTemporaryDirectory() {
        ConsoleCapture console;
        const auto outcome = runToEnd(stageAssets());
        const QStringList lines = console.lines();

        QCOMPARE(outcome.error, QString());
        // One line for each asset, in the order avrdude, firmware, configuration.
        // stopsAtFirstMissingAsset depends on the same order.
        QCOMPARE(lines.size(), 3);
        QVERIFY(
            lines.at(0).startsWith(QStringLiteral("DEBUG: Movefile from assets/") + avrdudeSource));
        QVERIFY(
            lines.at(1).startsWith(QStringLiteral("DEBUG: Movefile from assets/") + firmwareFile));
        QVERIFY(lines.at(2).startsWith(QStringLiteral("DEBUG: Movefile from assets/") + confFile));
        // The whole list is compared, so a stray visible file left by staging would fail the case.
        QCOMPARE(filesUnder(workDirectory() + QStringLiteral("avrdude")),
                 QStringList({QStringLiteral("Pemora01_V1200.enc"), QStringLiteral("avrdude"),
                              QStringLiteral("avrdude.enc")}));
        QVERIFY(contentOf(workDirectory() + avrdudeTarget) == assetBytes(avrdudeSource));
        QVERIFY(contentOf(workDirectory() + firmwareFile) == assetBytes(firmwareFile));
        QVERIFY(contentOf(workDirectory() + confFile) == assetBytes(confFile));
    }

    // Staging again, as after a return to the first page, replaces the content whatever its
    // length and keeps the permissions, so a runnable avrdude stays runnable.
    void restagingReplacesContentAndKeepsPermissions() {
        const QFile::Permissions executable =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // The old file begins with the right content and is 1000 bytes longer. Overwriting it
        // without cutting it short would leave the 1000 x at the end, which the comparison finds.
        const QByteArray longer = assetBytes(firmwareFile) + QByteArray(1000, 'x');
        writeFile(workDirectory() + avrdudeTarget,
                  assetBytes(avrdudeSource) + QByteArray(1000, 'x'), executable);
        // The configuration file is not written beforehand, so this staging meets two existing
        // files and one that is absent.
        writeFile(workDirectory() + firmwareFile, longer, QFile::ReadOwner | QFile::WriteOwner);

        QCOMPARE(runToEnd(stageAssets()).error, QString());

        QVERIFY(contentOf(workDirectory() + avrdudeTarget) == assetBytes(avrdudeSource));
        QVERIFY(contentOf(workDirectory() + firmwareFile) == assetBytes(firmwareFile));
        // Qt adds the current user's bits, which repeat the owner's here.
        const QFile::Permissions userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        // As Qt's flags, the result 0x7700 without the user bits 0x0700 leaves 0x7000, which is
        // the owner's read, write and execute.
        QCOMPARE(QFile::permissions(workDirectory() + avrdudeTarget) & ~userBits, executable);
    }

    // The shipped assets are taken out of the bundle; "partial" puts back a stand-in for avrdude
    // alone. Staging stops at the first missing asset.
    void stopsAtFirstMissingAsset_data() {
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QStringList>("staged");
        // The empty list holds whether or not staging made the avrdude folder before it stopped.
        QTest::newRow("avrdude missing") << false << avrdudeSource << QStringList();
        QTest::newRow("firmware missing")
            << true << firmwareFile << QStringList({QStringLiteral("avrdude")});
    }

    void stopsAtFirstMissingAsset() {
        QFETCH(bool, partial);
        QFETCH(QString, missing);
        QFETCH(QStringList, staged);

        Q_CLEANUP_RESOURCE(avrdude_payload);
        if (partial) {
            Q_INIT_RESOURCE(partial_payload);
        }
        // A failed check returns from the function at once, so the resources are restored by a
        // guard rather than by a last statement. Otherwise the cases that follow would run without
        // the shipped assets.
        const auto restore = qScopeGuard([partial] {
            if (partial) {
                Q_CLEANUP_RESOURCE(partial_payload);
            }
            Q_INIT_RESOURCE(avrdude_payload);
        });

        const auto outcome = runToEnd(stageAssets());

        QVERIFY2(outcome.error.contains(QStringLiteral("assets/") + missing),
                 qPrintable(outcome.error));
        QCOMPARE(filesUnder(workDirectory() + QStringLiteral("avrdude")), staged);
        if (partial) {
            QCOMPARE(contentOf(workDirectory() + avrdudeTarget), assetBytes(avrdudeSource));
        }
    }

private:
    std::optional<pemora::test::TemporaryDirectoryFixture> m_tempDir;
};

QTEST_MAIN(TestStaging)
#include "tst_staging.moc"
