/*
 * Tests how a finished firmware write becomes a text report and how that report is kept on disk.
 * The text tests fill a WriteReport, turn it into text with reportText and read it back through
 * test::reportFields and test::reportLog. The storage tests call saveReport or ReportFile on
 * temporary folders and then look at the names, permissions and contents left there. Tests whose
 * result depends on the home or state folder hold a test::EnvironmentOverride for as long as they
 * run. Data rows cover the environment, folder modes, links, clocks set ahead and folders that
 * cannot be written.
 */
#include "common/error.h"
#include "common/userfolders.h"
#include "environmentoverride.h"
#include "report/writereport.h"
#include "reportfields.h"
#include "scratchmount.h"
#include "system/shellprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace pemora;
using namespace Qt::StringLiterals;

namespace {

// The log in failedWrite and the long log spell this path out, and the expected texts have "~" in
// its place. Changing it means changing those literals too.
const QString home = u"/home/ann"_s;

// Starts from an empty environment, not the system's, so HOME is the only variable in it until a
// test inserts more.
QProcessEnvironment withHome(const QString &path) {
    QProcessEnvironment environment;
    environment.insert(u"HOME"_s, path);
    return environment;
}

// Fills every field the text tests compare, with values that need some treatment on the way out: a
// product id of three hex digits, an apostrophe in a command word, and the home folder inside the
// log. The storage tests reuse it, varying only the start time, which decides the file name.
WriteReport failedWrite(const QDateTime &started) {
    WriteReport report;
    report.started = started;
    report.ended = started.addSecs(12);
    report.system = {u"Debian GNU/Linux 12 (bookworm)"_s, u"6.1.0-18-amd64"_s, u"GNOME"_s,
                     u"6.4.2"_s, u"xcb"_s};
    report.firmwareVersion = u"1.2.00"_s;
    report.port = u"/dev/ttyACM0"_s;
    report.portIdentity.usb = true;
    report.portIdentity.vendorId = 0xfe01;
    report.portIdentity.productId = 0xa01;
    report.portIdentity.manufacturer = u"Example Devices"_s;
    report.portIdentity.product = u"Demo Board"_s;
    report.portIdentity.serialNumber = u"SN1"_s;
    report.portIdentity.description = u"Demo Board"_s;
    report.avrdudeWords =
        QStringList{u"./avrdude"_s, u"-P/dev/ttyACM0"_s, u"-Uflash:w:it's.hex:i"_s};
    // The log begins with an empty line and ends without a newline. The report has to keep the
    // first and add the second. The avrdude version stands nowhere else in this report, so the
    // "avrdude" field can only come from here.
    report.log = u"\navrdude: Version 7.1\n         Copyright the AVRDUDE authors;\n"
                 "avrdude: ser_open(): cannot open port /home/ann/dev: Permission denied\n"
                 "\nReturn Code:1"_s;
    report.exitStatus = 1;
    report.title = u"書き込み失敗"_s;
    report.message = u"ファームウェアの書き込みに失敗しました。"_s;
    report.hint = u"ヒント: シリアルポートを開く権限がありません。"_s;
    return report;
}

// Lists plain files only, sorted by name, so expected lists must be sorted before they are
// compared. A folder that does not exist gives an empty list.
QStringList reportNames(const QString &directory) {
    return QDir(directory).entryList(QDir::Files, QDir::Name);
}

// In Japan, nine hours ahead of UTC.
const QDateTime someStart(QDate(2026, 12, 16), QTime(14, 5, 33, 120), QTimeZone(9 * 3600));

// A report of that name in folder, last changed at modified: as a clock set otherwise left it.
void placeReport(const QString &folder, const QString &name, const QDateTime &modified) {
    QFile file(QDir(folder).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // setFileTime works only on an open file, so the time is set before the file goes out of
    // scope.
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

// QTest runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the test of the same name. The storage tests make a fresh temporary folder for each row, so
// no row sees another's reports.
class TestWriteReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyFieldOfAFailedWrite() {
        // Must be in place before reportText runs: the expected log has "~/dev" where the given
        // one has "/home/ann/dev".
        const test::EnvironmentOverride ann(withHome(home));
        const QString text = reportText(failedWrite(someStart));
        const QMap<QString, QString> fields = test::reportFields(text);

        QVERIFY(text.startsWith(u"Pemora01 Update App 1.2.00: write report\n"_s));
        // QDateTime compares instants, so this holds whichever UTC offset the report writes. The
        // milliseconds have to survive, as the start has 120 of them.
        QCOMPARE(QDateTime::fromString(fields[u"Started"_s], Qt::ISODateWithMs), someStart);
        QCOMPARE(QDateTime::fromString(fields[u"Ended"_s], Qt::ISODateWithMs),
                 someStart.addSecs(12));
        QCOMPARE(fields[u"Distribution"_s], u"Debian GNU/Linux 12 (bookworm)"_s);
        QCOMPARE(fields[u"Kernel"_s], u"6.1.0-18-amd64"_s);
        QCOMPARE(fields[u"Desktop"_s], u"GNOME"_s);
        QCOMPARE(fields[u"Qt"_s], u"6.4.2, platform xcb"_s);
        QCOMPARE(fields[u"avrdude"_s], u"7.1"_s);
        QCOMPARE(fields[u"Firmware"_s], u"1.2.00"_s);
        QCOMPARE(fields[u"Port"_s], u"/dev/ttyACM0"_s);
        // Ids are padded to four hex digits: 0xa01 is written 0a01.
        QCOMPARE(fields[u"Port identity"_s],
                 u"USB, vendor id fe01, product id 0a01, manufacturer \"Example Devices\", product "
                 "\"Demo Board\", serial number \"SN1\", description \"Demo Board\""_s);
        // Each word is quoted for a shell. An apostrophe closes the quotes, stands escaped by
        // itself and opens them again, so it's.hex becomes it'\''s.hex.
        QCOMPARE(fields[u"Command"_s],
                 u"'./avrdude' '-P/dev/ttyACM0' '-Uflash:w:it'\\''s.hex:i'"_s);
        QCOMPARE(fields[u"Exit status"_s], u"1"_s);
        QCOMPARE(fields[u"Title"_s], u"書き込み失敗"_s);
        QCOMPARE(fields[u"Message"_s], u"ファームウェアの書き込みに失敗しました。"_s);
        QCOMPARE(fields[u"Hint"_s], u"ヒント: シリアルポートを開く権限がありません。"_s);
        QCOMPARE(test::reportLog(text),
                 u"\navrdude: Version 7.1\n"_s
                 "         Copyright the AVRDUDE authors;\n"
                 "avrdude: ser_open(): cannot open port ~/dev: Permission denied\n"
                 "\nReturn Code:1\n"_s);
    }

    // A write that ended before avrdude ran, on a machine that says little of itself.
    void whatAWriteWithoutAvrdudeLacks() {
        // Only the times, the Qt version, the log and the title are set; the other fields keep
        // their defaults. The report must still write a line for each of them, with a word that
        // says what is lacking.
        WriteReport report;
        report.started = someStart;
        report.ended = someStart;
        report.system.qtVersion = u"6.4.2"_s;
        report.log = u"Cannot open /tmp/x: No space left on device"_s;
        report.title = u"エラーが発生しました"_s;
        const QMap<QString, QString> fields = test::reportFields(reportText(report));

        QCOMPARE(fields[u"Distribution"_s], u"unknown"_s);
        QCOMPARE(fields[u"Kernel"_s], u"unknown"_s);
        QCOMPARE(fields[u"Desktop"_s], u"not set"_s);
        QCOMPARE(fields[u"Qt"_s], u"6.4.2, platform unknown"_s);
        QCOMPARE(fields[u"avrdude"_s], u"unknown"_s);
        QCOMPARE(fields[u"Firmware"_s], u"unknown"_s);
        QCOMPARE(fields[u"Port"_s], u"none"_s);
        QCOMPARE(fields[u"Port identity"_s], u"not USB"_s);
        QCOMPARE(fields[u"Command"_s], u"none (avrdude was not started)"_s);
        QCOMPARE(fields[u"Exit status"_s], u"none (avrdude did not exit)"_s);
        QCOMPARE(fields[u"Hint"_s], u"none"_s);
    }

    void folderFromTheEnvironment_data() {
        QTest::addColumn<QString>("homeFolder");
        QTest::addColumn<QString>("stateHome");
        QTest::addColumn<QString>("folder");

        QTest::newRow("XDG_STATE_HOME")
            << home << u"/srv/state"_s << u"/srv/state/pemora01-updater/"_s;
        QTest::newRow("empty") << home << QString()
                               << u"/home/ann/.local/state/pemora01-updater/"_s;
        // The value "state" is not an absolute path, so the folder falls back to .local/state
        // under HOME as if the variable gave nothing.
        QTest::newRow("relative, which XDG says to ignore")
            << home << u"state"_s << u"/home/ann/.local/state/pemora01-updater/"_s;
        // Joining "/" and "/.local" by plain concatenation would give "//.local".
        QTest::newRow("home is the root directory: no doubled separator")
            << u"/"_s << QString() << u"/.local/state/pemora01-updater/"_s;
    }
    void folderFromTheEnvironment() {
        QFETCH(QString, homeFolder);
        QFETCH(QString, stateHome);
        QFETCH(QString, folder);
        QProcessEnvironment environment = withHome(homeFolder);
        environment.insert(u"XDG_STATE_HOME"_s, stateHome);
        // Needs a name: an unnamed temporary would be destroyed at the end of this line, before
        // reportDirectory reads the variables.
        const test::EnvironmentOverride state(environment);

        QCOMPARE(reportDirectory(), folder);
    }

    // The missing folders are made private; the report is the user's alone, named by the start
    // time in UTC, and a second write in the same second gets a name of its own.
    void savedByStartTimeInAPrivateFolder() {
        QTemporaryDir state;
        const QString folder = state.filePath(u"new/pemora01-updater/"_s);

        const QString first = saveReport(failedWrite(someStart), folder);
        // 33.120 s plus 500 ms is 33.620 s, still the same second, so both reports want the same
        // name and the later one gets "_2". The hour in the name is 05 because 14:05 at nine hours
        // ahead is 05:05 in UTC.
        const QString second = saveReport(failedWrite(someStart.addMSecs(500)), folder);

        QCOMPARE(first, folder + u"2026-12-16T05-05-33Z.txt"_s);
        QCOMPARE(second, folder + u"2026-12-16T05-05-33Z_2.txt"_s);
        QFile saved(first);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), reportText(failedWrite(someStart)));
        // Qt reports the owner's rights and the current user's separately, so mode 0600 shows up
        // as both pairs of flags.
        QCOMPARE(QFileInfo(first).permissions(),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // Both levels were missing, so the parent "new" has to come out as 0700 as well, not just
        // the last folder.
        for (const QString &made : {state.filePath(u"new"_s), folder})
            QCOMPARE(QFileInfo(made).permissions(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner | QFile::ReadUser |
                                                        QFile::WriteUser | QFile::ExeUser);
    }

    // The newest 20 by the files' own times stay, whatever their names say; reports named by the
    // local time, as earlier versions named them, count as reports; files that are not reports
    // are left alone.
    void newestTwentyKept() {
        QTemporaryDir folder;
        // Old, but not named like a report, so its age must not get it removed.
        placeReport(folder.path(), u"notes.txt"_s, someStart.addYears(-1));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QStringList expected{u"notes.txt"_s};
        // Twenty-two reports, each written a minute before the one named before it.
        for (int report = 0; report < 22; ++report) {
            // Every third report, starting with number 0, gets the local form without the "Z". The
            // numbers in the names rise while the file times fall, so pruning by name would keep
            // the wrong ones.
            const QString name =
                report % 3 ? u"2026-01-01T00-00-%1Z.txt"_s.arg(report, 2, 10, QLatin1Char('0'))
                           : u"2026-01-01T09-00-%1.txt"_s.arg(report, 2, 10, QLatin1Char('0'));
            placeReport(folder.path(), name, now.addSecs(-60 * (report + 1)));
            // The report about to be saved takes one of the kept places. With 20 kept, numbers 0
            // to 18 stay and 19, 20 and 21, the oldest by file time, go.
            if (report < reportsKept - 1)
                expected.append(name);
        }

        const QString written = saveReport(failedWrite(someStart), folder.path());

        expected.append(QFileInfo(written).fileName());
        expected.sort();
        QCOMPARE(reportNames(folder.path()), expected);
    }

    // With the clock once set ahead, or after a move west, the old reports are named and dated
    // later than the new one: the new one stays all the same, and the oldest of them goes.
    void newReportKeptAmongLaterOnes() {
        QTemporaryDir folder;
        const QDateTime ahead = QDateTime::currentDateTimeUtc().addYears(1);
        QStringList expected;
        // The folder is already full, so saving one more must remove exactly one. Number 0 has the
        // earliest time of the old ones and is the one to go, although the new report is dated
        // earlier still.
        for (int report = 0; report < reportsKept; ++report) {
            const QString name = u"2099-01-01T00-00-%1Z.txt"_s.arg(report, 2, 10, QLatin1Char('0'));
            placeReport(folder.path(), name, ahead.addSecs(report));
            if (report > 0)
                expected.append(name);
        }

        const QString written = saveReport(failedWrite(someStart), folder.path());

        QVERIFY(QFileInfo::exists(written));
        expected.append(QFileInfo(written).fileName());
        expected.sort();
        QCOMPARE(reportNames(folder.path()), expected);
    }

    void futureDatesCostNothing_data() {
        QTest::addColumn<bool>("futureName");
        QTest::addColumn<bool>("futureTime");
        // Either sign alone, a name or a file time ahead of the clock, must be enough to mark a
        // report as stale.
        QTest::newRow("named and dated ahead") << true << true;
        QTest::newRow("dated ahead") << false << true;
        QTest::newRow("named ahead") << true << false;
    }
    // Nineteen reports left by a clock once set ahead, and one real one: three writes keep every
    // real report, and the stale ones make room for them, the oldest first.
    void futureDatesCostNothing() {
        QFETCH(bool, futureName);
        QFETCH(bool, futureTime);
        QTemporaryDir folder;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QStringList stale;
        for (int report = 0; report < reportsKept - 1; ++report) {
            const QString name =
                (futureName ? u"2099-01-01T00-00-%1Z.txt"_s : u"2025-01-01T00-00-%1Z.txt"_s)
                    .arg(report, 2, 10, QLatin1Char('0'));
            // Times ahead rise with the number, so number 0 is the oldest. Times in the past fall
            // with it, so the last number is the oldest.
            placeReport(folder.path(), name,
                        futureTime ? now.addYears(1).addSecs(report) : now.addSecs(-report));
            stale.append(name);
        }
        const QString earlier = u"2026-01-01T00-00-00Z.txt"_s;
        // An hour old, so by file time it is older than all the stale reports in every row.
        // Pruning by time alone would remove it first.
        placeReport(folder.path(), earlier, now.addSecs(-3600));

        // The writes start a second apart and so get names of their own. The second and third must
        // also spare the reports saved just before them.
        QStringList real{earlier};
        for (int write = 0; write < 3; ++write)
            real.append(QFileInfo(saveReport(failedWrite(someStart.addSecs(write)), folder.path()))
                            .fileName());

        const QStringList kept = reportNames(folder.path());
        QCOMPARE(kept.size(), reportsKept);
        for (const QString &name : real)
            QVERIFY2(kept.contains(name), qPrintable(name));
        // The stale reports go in the order of their times, the earliest first.
        const bool byName = !futureTime;
        // 19 stale reports, the earlier real one and three new ones make 23, so three stale ones
        // go and 16 stay. With times ahead the oldest are numbers 0 to 2, hence mid(3, 16). With
        // past times they are 16 to 18, hence mid(0, 16).
        QStringList expectedStale = stale.mid(byName ? 0 : 3, stale.size() - 3);
        for (const QString &name : expectedStale)
            QVERIFY2(kept.contains(name), qPrintable(name));
    }

    // A log of several pieces, one of its lines longer than a piece: the report holds it whole,
    // with its note on a line of its own below and the home folder written "~" wherever it
    // stands, at the pieces' edges too.
    void longLogWrittenWholeInPieces() {
        const test::EnvironmentOverride ann(withHome(home));
        QTemporaryDir folder;
        WriteReport report = failedWrite(someStart);
        report.log = u"avrdude: Version 7.1\n"_s;
        QString expected = report.log;
        // The given and the expected log grow side by side, differing only in the home folder, so
        // a path cut in two at a piece's edge and left unreplaced shows up in the comparison.
        while (report.log.size() < 3 * ReportPieces::pieceLength) {
            report.log += u"avrdude: reading /home/ann/firmware.hex ###\n"_s;
            expected += u"avrdude: reading ~/firmware.hex ###\n"_s;
        }
        const QString longLine(ReportPieces::pieceLength + 10, u'#');
        // The log ends without a newline, yet the expected text has one before the note: the
        // report must add it.
        report.log += longLine + u" /home/ann\n\nReturn Code:1"_s;
        report.logNote = u"avrdude exited with status 1 in /home/ann"_s;
        expected += longLine + u" ~\n\nReturn Code:1\navrdude exited with status 1 in ~"_s;

        ReportFile file(report, folder.path());
        // Counts calls, not bytes: it starts at one for the last call, which returns false and
        // ends the loop.
        int pieces = 1;
        while (file.writeNextPiece())
            ++pieces;

        QVERIFY2(pieces >= 4, qPrintable(QString::number(pieces)));
        // Read back while the ReportFile is still in scope, so the whole text must have reached
        // the file by the time writeNextPiece returns false.
        QFile saved(file.path());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        QCOMPARE(test::reportLog(text), expected + u'\n');
        QCOMPARE(test::reportFields(text)[u"avrdude"_s], u"7.1"_s);
    }

    void existingFolderMadePrivate_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("open to all") << 0755;
        QTest::newRow("open to the group") << 0750;
        QTest::newRow("private already") << 0700;
    }
    // A folder left open to others by an earlier version or by hand is closed to them.
    void existingFolderMadePrivate() {
        QFETCH(int, mode);
        QTemporaryDir state;
        const QString folder = state.filePath(u"pemora01-updater"_s);
        QVERIFY(QDir().mkdir(folder));
        // The mode given to mkdir is cut down by the umask; chmod sets exactly the row's mode.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);

        saveReport(failedWrite(someStart), folder);

        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &status), 0);
        // The mask drops the file type but keeps the setuid, setgid and sticky bits, so none of
        // those may be set either.
        QCOMPARE(status.st_mode & 07777, 0700u);
    }

    void linkInTheFolderPlace_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("followed");
        QTest::newRow("to a private folder of the user's") << 0700 << true;
        QTest::newRow("to a folder others may read") << 0755 << false;
        // Group execute alone, with no read right, is already enough for a refusal.
        QTest::newRow("to a folder the group may enter") << 0710 << false;
    }
    // A link the user made in the folder's place is followed to a folder of the user's alone,
    // left as it is; any other is refused, saying where and why, and nothing is written.
    void linkInTheFolderPlace() {
        QFETCH(int, mode);
        QFETCH(bool, followed);
        QTemporaryDir scratch;
        const QString target = scratch.filePath(u"elsewhere"_s);
        QVERIFY(QDir().mkdir(target));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);
        const QString link = scratch.filePath(u"pemora01-updater"_s);
        QVERIFY(QFile::link(target, link));

        try {
            // The folder is passed with a trailing slash, as reportDirectory returns it. A path
            // ending so resolves through the link, and the error is expected to name the link
            // itself, without the slash.
            const QString written = saveReport(failedWrite(someStart), link + u'/');
            QVERIFY(followed);
            QCOMPARE(reportNames(target), QStringList{QFileInfo(written).fileName()});
        } catch (const ReportError &error) {
            // Reached only on a refusal, so a row that should be followed fails here and prints
            // the error.
            QVERIFY2(!followed, error.what());
            QCOMPARE(error.folder(), link);
            QCOMPARE(error.reason(), u"it is a symbolic link"_s);
            QCOMPARE(reportNames(target), QStringList());
        }
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
        // Checked after both outcomes: unlike a real folder in that place, a link's target never
        // has its mode changed to 0700.
        QCOMPARE(status.st_mode & 07777, mode_t(mode));
    }

    void unwritableFolder_data() {
        QTest::addColumn<QString>("reason");
        // The texts do double duty: unwritableFolder picks the obstacle to set up by comparing the
        // reason, then looks for the same words in the error.
        QTest::newRow("a file where the folder should be") << u"File exists"_s;
        QTest::newRow("read-only file system") << u"Read-only file system"_s;
        QTest::newRow("full disk") << u"No space left on device"_s;
        QTest::newRow("no home folder to write in") << u"home directory is not known"_s;
    }
    // The report is not written, the error says why, and no part of it is left behind.
    void unwritableFolder() {
        QFETCH(QString, reason);
        QTemporaryDir scratch;
        QString folder = scratch.filePath(u"pemora01-updater"_s);
        // Declared out here so that the mount outlives the branch that makes it and can still be
        // listed at the end.
        std::unique_ptr<test::ScratchMount> mount;
        WriteReport report = failedWrite(someStart);
        if (reason == u"File exists"_s) {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (reason == u"home directory is not known"_s) {
            folder.clear();
        } else {
            const bool full = reason == u"No space left on device"_s;
            const unsigned long flags = full ? 0 : static_cast<unsigned long>(MS_RDONLY);
            // The full disk holds 4k while the log set below is 64 * 1024 characters, 16 times as
            // much, so the write must run out of space partway.
            mount = std::make_unique<test::ScratchMount>(flags, full ? "size=4k" : QByteArray());
            if (!mount->mounted())
                QSKIP(qPrintable(mount->refusal()));
            // On the full disk the report goes straight into the mount's top folder, where the
            // last check would see a leftover, as reportNames does not look into subfolders. On
            // the read-only one the subfolder is missing and cannot be made.
            folder = mount->path() + (full ? u"/"_s : u"/pemora01-updater/"_s);
            report.log = QString(64 * 1024, u'#');
        }

        try {
            saveReport(report, folder);
            QFAIL("no error");
        } catch (const Error &error) {
            QVERIFY2(error.message().contains(reason), error.what());
        }
        // The rows without a mount end with the check of the message.
        if (mount)
            QCOMPARE(reportNames(mount->path()), QStringList());
    }
};

// The class with Q_OBJECT is declared in this .cpp and not in a header, so the moc output has to
// be included after it.
QTEST_MAIN(TestWriteReport)
#include "tst_writereport.moc"
