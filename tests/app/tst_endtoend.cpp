#include "app/appframe.h"
#include "avrdude/avrdudecommand.h"
#include "avrdudereplay.h"
#include "childprocesses.h"
#include "common/userfolders.h"
#include "consolecapture.h"
#include "environmentoverride.h"
#include "fakeports.h"
#include "intelhex.h"
#include "payload/assetnames.h"
#include "payload/workdirectory.h"
#include "programfixture.h"
#include "report/writereport.h"
#include "reportfields.h"
#include "scratchmount.h"
#include "simdevice.h"
#include "system/shellprocess.h"
#include "wizard/wizardflow.h"
#include "wizarddriver.h"
#include "write/firmwarewriter.h"
#include "writingtexts.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <sys/mount.h>
#include <sys/utsname.h>

using namespace pemora;
using sim::SimDevice;

namespace {

// Takes the folders the program asks the desktop to open, instead of a file manager.
class FolderOpener : public QObject {
    Q_OBJECT

public:
    FolderOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FolderOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// The distribution's name as os-release gives it.
QString prettyDistributionName() {
    for (const QString &path :
         {QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("PRETTY_NAME="))
                return QString::fromUtf8(line.mid(12)).remove(u'"');
        }
    }
    return QString();
}

QString kernelRelease() {
    utsname names{};
    ::uname(&names);
    return QString::fromLocal8Bit(names.release);
}

const QByteArray deviceUsbLine = "*\tfe10\t0001\tPemora\tPemora01\tPM0001\tPemora01 serial";
const QString deviceUsbIdentity = QStringLiteral(
    "USB, vendor id fe10, product id 0001, manufacturer \"Pemora\", product \"Pemora01\", serial "
    "number \"PM0001\", description \"Pemora01 serial\"");

} // namespace

// The whole update as a user goes through it: the real program with its staged avrdude and
// payloads, the fake libserialport reporting the simulated device's port when it is plugged in.
class TestEndToEnd : public QObject {
    Q_OBJECT

private:
    const WizardState &state() { return m_program->driver().state(); }
    FirmwareWriter &writer() { return m_program->driver().flow().writer(); }
    QAbstractButton *button(const char *name) { return m_program->driver().button(name); }
    QString shownTitle() { return m_program->driver().shownTitle(); }
    void press(const char *name) { m_program->driver().press(name); }

    // From the first page to the writing page, with the device plugged in between the two
    // presses that list the ports.
    void runToTheWritingPage(SimDevice &device,
                             WizardDriver::Plug plug = WizardDriver::Plug::WhenAsked) {
        m_program->driver().runToTheDetectedDevice(device, plug);
        startTheWrite();
    }

    // From the detection page to the writing page.
    void startTheWrite() {
        m_highestRatio = 0;
        press("nextButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("書き込み中"));
        QVERIFY(!button("nextButton")->isEnabled());
        QVERIFY(!button("backButton")->isEnabled());
    }

    void expectSuccess(SimDevice &device) {
        QTRY_VERIFY_WITH_TIMEOUT(button("nextButton")->isEnabled(), 60000);
        QCOMPARE(shownTitle(), QStringLiteral("書き込み完了"));
        QVERIFY(m_highestRatio > 0.5);
        QVERIFY(writer().log().text().endsWith(QStringLiteral("Return Code:0")));
        QVERIFY(device.waitForExit(10000));
        QFile hex(workDirectory() + QStringLiteral("avrdude/Pemora01_V1200.hex"));
        QVERIFY(hex.open(QIODevice::ReadOnly));
        const std::optional<QByteArray> firmware = sim::intelHexToImage(hex.readAll());
        QVERIFY(firmware.has_value());
        QCOMPARE(device.flashImage(), firmware);
        press("nextButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("完了"));
    }

    // Starts the program as the system would, with temporaryDirectory (or the fixture's own) as
    // its TMPDIR; a program started before goes first.
    void startProgram(const QString &temporaryDirectory = {}) {
        QVERIFY(m_program->start(std::make_unique<QMainWindow>(), temporaryDirectory));
        connect(&m_program->driver().flow(), &WizardFlow::changed, this,
                [this] { m_highestRatio = std::max(m_highestRatio, state().progressRatio); });
        QVERIFY(QTest::qWaitForWindowExposed(&m_program->window()));
    }

    // The widget of that name in the variant of the writing page that is shown.
    template <typename Widget> Widget *shown(const QString &name) {
        for (const QString &variant :
             {QStringLiteral("writingNormal"), QStringLiteral("writingFailure")}) {
            auto *box = m_program->window().findChild<QWidget *>(variant);
            if (box && box->isVisible())
                return box->findChild<Widget *>(name);
        }
        return nullptr;
    }

    // A home of the test's own, with the state folder in it as the default puts it, and a
    // desktop by name.
    std::unique_ptr<test::EnvironmentOverride> ownHome(const QString &home,
                                                       const QString &stateHome = QString()) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("TestDesktop"));
        return std::make_unique<test::EnvironmentOverride>(environment);
    }

    QString shownMessage() {
        return m_program->window().findChild<QLabel *>(QStringLiteral("writeMessage"))->text();
    }

    // From the first page to the writing page, noting avrdude's process once it runs.
    void startTheWriteOn(SimDevice &device) {
        m_program->driver().runToTheDetectedDevice(device);
        const QSet<qint64> before = test::childProcesses();
        press("nextButton");
        QTRY_VERIFY_WITH_TIMEOUT(writer().running(), 20000);
        const QSet<qint64> started = test::childProcesses() - before;
        QCOMPARE(started.size(), 1);
        m_avrdude = *started.begin();
    }

    // The text of the hint shown on the writing page; empty when none is shown.
    QString shownHint() {
        const auto hints = m_program->window().findChildren<QLabel *>(QStringLiteral("writeHint"));
        for (QLabel *hint : hints) {
            if (hint->isVisible())
                return hint->text();
        }
        return QString();
    }

private Q_SLOTS:
    void init() {
        m_program = std::make_unique<ProgramFixture>();
        startProgram();
    }
    void cleanup() {
        m_program.reset();
        qunsetenv("XDG_CACHE_HOME");
    }

    void updateFromTheFirstToTheLastPage() {
        SimDevice device(SimDevice::Mode::Normal);
        runToTheWritingPage(device);
        expectSuccess(device);
    }

    // The cable in the device before the preparation page: its port is in both lists, so nothing
    // is new. Pulling it out and plugging it in again on the failure page finds it, and the write
    // goes to that port.
    void deviceReconnectedOnTheFailurePageIsUpdated() {
        SimDevice device(SimDevice::Mode::Normal);
        runToTheWritingPage(device, WizardDriver::Plug::TooEarly);
        QCOMPARE(state().devicePort, std::optional<QString>(device.portPath()));
        expectSuccess(device);
    }

    void failedWriteOffersBackAndASecondRunSucceeds_data() {
        QTest::addColumn<SimDevice::Mode>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("logHolds");
        QTest::addColumn<QString>("hint");
        // What the real avrdude said to the device, replayed: its ten attempts to reach it take
        // about a minute, and tst_simdevice waits them out.
        QTest::addColumn<bool>("replayed");
        QTest::newRow("silent device")
            << SimDevice::Mode::Silent << QStringLiteral("書き込み失敗")
            << QStringLiteral("programmer is not responding") << QString() << true;
        // The port vanished: the lost connection is named whatever avrdude made of it.
        QTest::newRow("unplugged while writing")
            << SimDevice::Mode::Disconnect << test::failureTitle
            << QStringLiteral("Input/output error") << QString() << false;
        QTest::newRow("one byte stored wrong, found by verification")
            << SimDevice::Mode::Corrupt << QStringLiteral("書き込み失敗")
            << QStringLiteral("verification mismatch") << test::verificationHint << false;
        QTest::newRow("wrong sync byte, avrdude exits 1")
            << SimDevice::Mode::Badsync << QStringLiteral("書き込み失敗")
            << QStringLiteral("protocol expects sync byte 0x14 but got 0x6d") << QString() << false;
    }
    void failedWriteOffersBackAndASecondRunSucceeds() {
        QFETCH(SimDevice::Mode, mode);
        QFETCH(QString, title);
        QFETCH(QString, logHolds);
        QFETCH(QString, hint);
        QFETCH(bool, replayed);

        {
            SimDevice failing(mode);
            m_program->driver().runToTheDetectedDevice(failing);
            // In place of the avrdude staged by then.
            std::optional<AvrdudeReplay> replay;
            if (replayed) {
                replay.emplace(AvrdudeReplay::Run::SilentDevice);
                QVERIFY(replay->isValid());
            }
            startTheWrite();
            // Back is enabled already while avrdude tries to reach a silent device.
            QTRY_VERIFY_WITH_TIMEOUT(state().writeOutcome.has_value(), 120000);
            QTRY_COMPARE(shownTitle(), title);
            QVERIFY(button("backButton")->isEnabled());
            QVERIFY2(writer().log().contains(logHolds),
                     qPrintable(writer().log().text().right(2000)));
            QTRY_COMPARE(shownHint(), hint);
            QVERIFY(!button("nextButton")->isEnabled());
            press("backButton");
        }

        SimDevice device(SimDevice::Mode::Normal);
        runToTheWritingPage(device);
        expectSuccess(device);
    }

    void everyWriteLeavesAReport_data() {
        QTest::addColumn<SimDevice::Mode>("mode");
        QTest::addColumn<QString>("exitStatus");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("note");
        QTest::newRow("written") << SimDevice::Mode::Normal << QStringLiteral("0")
                                 << QStringLiteral("書き込み完了")
                                 << QStringLiteral("ファームウェアの書き込みが正しく終了しました。")
                                 << QStringLiteral("none")
                                 << QStringLiteral("Upload firmware. Done.");
        QTest::newRow("one byte stored wrong")
            << SimDevice::Mode::Corrupt << QStringLiteral("1") << QStringLiteral("書き込み失敗")
            << QStringLiteral("ファームウェアの書き込みに失敗しました。") << test::verificationHint
            << QStringLiteral("Upload firmware. Failed (avrdude's exit status 1).");
    }
    // A write leaves a report in the state folder with everything support asks for; the writing
    // page names it under the log, the home written "~", and its button opens the folder.
    void everyWriteLeavesAReport() {
        QFETCH(SimDevice::Mode, mode);
        QFETCH(QString, exitStatus);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, hint);
        QFETCH(QString, note);
        QTemporaryDir home;
        const auto environment = ownHome(home.path());
        const QString folder = home.path() + QStringLiteral("/.local/state/pemora01-updater");
        m_program->ports().setUsbIdentities({deviceUsbLine});
        FolderOpener opener;
        ConsoleCapture console;
        SimDevice device(mode);

        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        runToTheWritingPage(device);
        QTRY_VERIFY_WITH_TIMEOUT(!state().reportPath.isEmpty(), 120000);
        const QDateTime after = QDateTime::currentDateTime();

        const QStringList reports = QDir(folder).entryList(QDir::Files);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(state().reportPath, folder + u'/' + reports.first());
        QFile file(state().reportPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString report = QString::fromUtf8(file.readAll());
        const QMap<QString, QString> fields = test::reportFields(report);
        // The version as the window's title names it, and the firmware's apart from it.
        const QString shownVersion =
            m_program->window().windowTitle().section(QStringLiteral(" ver."), 1);
        QCOMPARE(shownVersion, QStringLiteral("1.2.00"));
        QVERIFY(report.startsWith(QStringLiteral("Pemora01 Update App ") + shownVersion +
                                  QStringLiteral(": write report\n")));
        QCOMPARE(fields["Firmware"], QStringLiteral("1.2.00"));
        const QDateTime started = QDateTime::fromString(fields["Started"], Qt::ISODateWithMs);
        const QDateTime ended = QDateTime::fromString(fields["Ended"], Qt::ISODateWithMs);
        QVERIFY2(before <= started && started <= ended && ended <= after, qPrintable(report));
        QCOMPARE(reports.first(),
                 started.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss'Z'")) +
                     QStringLiteral(".txt"));
        QCOMPARE(fields["Distribution"], prettyDistributionName());
        QCOMPARE(fields["Kernel"], kernelRelease());
        QCOMPARE(fields["Desktop"], QStringLiteral("TestDesktop"));
        QCOMPARE(fields["Qt"],
                 QString::fromLatin1(qVersion()) + QStringLiteral(", platform offscreen"));
        QVERIFY(!fields["avrdude"].isEmpty());
        QVERIFY(writer().log().contains(QStringLiteral("avrdude: Version ") + fields["avrdude"]));
        QCOMPARE(fields["Port"], device.portPath());
        QCOMPARE(fields["Port identity"], deviceUsbIdentity);
        QCOMPARE(fields["Command"], ShellProcess::commandLine(avrdudeCommand(
                                        device.portPath(), QStringLiteral("Pemora01_V1200.hex"))));
        QCOMPARE(fields["Exit status"], exitStatus);
        QCOMPARE(fields["Title"], title);
        // The page shows the state on the event loop's next turn.
        QTRY_COMPARE(shownTitle(), title);
        QCOMPARE(fields["Message"], message);
        QCOMPARE(fields["Hint"], hint);
        // avrdude names its user configuration file in the home directory.
        QVERIFY(writer().log().contains(home.path()));
        QCOMPARE(test::reportLog(report),
                 withHomeAsTilde(writer().log().text()) + u'\n' + note + u'\n');
        QVERIFY(!report.contains(home.path()));

        const QString line =
            QStringLiteral("書き込みレポート: ~/.local/state/pemora01-updater/") + reports.first();
        QVERIFY(!shown<QWidget>(QStringLiteral("reportRow"))->isVisible());
        QTest::mouseClick(shown<QAbstractButton>(QStringLiteral("detailsSwitch")), Qt::LeftButton);
        QTRY_VERIFY(shown<QWidget>(QStringLiteral("reportRow"))->isVisible());
        QCOMPARE(shown<QLabel>(QStringLiteral("reportLine"))->text(), line);
        QCOMPARE(shown<QLabel>(QStringLiteral("reportLine"))->accessibleName(), line);
        auto *open = shown<QAbstractButton>(QStringLiteral("openReportFolder"));
        QCOMPARE(open->text(), QStringLiteral("フォルダーを開く"));
        QCOMPARE(open->accessibleName(), QStringLiteral("書き込みレポートのフォルダーを開く"));
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});

        const QStringList printed = console.lines();
        QVERIFY2(
            printed.contains(QStringLiteral("DEBUG: Device port identity: ") + deviceUsbIdentity),
            qPrintable(printed.join(u'\n')));
        QVERIFY(printed.contains(
            QStringLiteral("DEBUG: Write report: ~/.local/state/pemora01-updater/") +
            reports.first()));
    }

    // A state folder that cannot be written changes nothing of the update: a DEBUG line says why,
    // and the page says in one line, with the log shown or not, that no report was saved, where it
    // was to go and why.
    void reportThatCannotBeWritten() {
        QTemporaryDir stateHome;
        QFile blocker(stateHome.filePath(QStringLiteral("pemora01-updater")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTemporaryDir home;
        const auto environment = ownHome(home.path(), stateHome.path());
        ConsoleCapture console;
        SimDevice device(SimDevice::Mode::Normal);

        runToTheWritingPage(device);
        QTRY_VERIFY_WITH_TIMEOUT(button("nextButton")->isEnabled(), 60000);
        const QString lost = QStringLiteral("書き込みレポートを %1 に保存できませんでした（File "
                                            "exists）。")
                                 .arg(blocker.fileName());
        QTRY_VERIFY(shown<QWidget>(QStringLiteral("reportRow"))->isVisible());
        QCOMPARE(shown<QLabel>(QStringLiteral("reportLine"))->text(), lost);
        QVERIFY(!shown<QWidget>(QStringLiteral("openReportFolder"))->isVisible());
        QTest::mouseClick(shown<QAbstractButton>(QStringLiteral("detailsSwitch")), Qt::LeftButton);
        QTRY_VERIFY(state().showDetails);

        QVERIFY(shown<QWidget>(QStringLiteral("logArea"))->isVisible());
        QCOMPARE(shown<QLabel>(QStringLiteral("reportLine"))->text(), lost);
        QCOMPARE(state().reportPath, QString());
        const QStringList printed = console.lines();
        QVERIFY2(printed.contains(QStringLiteral("DEBUG: No write report: Cannot create the folder "
                                                 "%1: File exists")
                                      .arg(blocker.fileName())),
                 qPrintable(printed.join(u'\n')));
    }

    // On Linux a pulled cable hangs the port up, and avrdude alone would wait on it for ever: the
    // port's device file going away ends the write within seconds, with the way back.
    void pulledCableEndsTheWriteWithinSeconds() {
        SimDevice device(SimDevice::Mode::Hangup);
        ConsoleCapture console;
        startTheWriteOn(device);

        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), test::failureTitle, 10000);
        const QStringList printed = console.lines();
        QCOMPARE(shownMessage(), QStringLiteral("デバイスとのUSB接続が失われました。戻るボタンを押"
                                                "下しはじめからやり直してください。"));
        QVERIFY(button("backButton")->isEnabled());
        QVERIFY(!button("nextButton")->isEnabled());
        QVERIFY(!test::processExists(m_avrdude));
        const QString note = QStringLiteral("The port %1 disappeared while avrdude was using it: "
                                            "the device was unplugged or lost its power.")
                                 .arg(device.portPath());
        QVERIFY2(writer().log().contains(note), qPrintable(writer().log().text().right(1000)));
        QVERIFY2(printed.contains(QStringLiteral("DEBUG: ") + note),
                 qPrintable(printed.join(u'\n')));
        // The report's log holds the note once, where the write noted it.
        QTRY_VERIFY(!state().reportPath.isEmpty());
        QFile report(state().reportPath);
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(report.readAll()).count(note), 1);
        press("backButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("はじめに"));
    }

    // While avrdude tries to reach a device that does not answer nothing is written yet: the page
    // counts the tries and offers the way back, which stops avrdude and starts over.
    void silentDeviceCanBeLeftWhileAvrdudeWaits() {
        {
            SimDevice silent(SimDevice::Mode::Silent);
            startTheWriteOn(silent);
            // avrdude starts within the press; the page is redrawn at the next turn of the loop.
            QTRY_VERIFY(!button("backButton")->isEnabled());
            QTRY_COMPARE_WITH_TIMEOUT(
                shownMessage(),
                QStringLiteral(
                    "デバイスの応答を待っています（1/10）\n「戻る」ボタンを押すと中止できます。"),
                20000);
            QCOMPARE(shownTitle(), QStringLiteral("書き込み中"));
            QVERIFY(button("backButton")->isEnabled());
            QVERIFY(!button("nextButton")->isEnabled());

            ConsoleCapture console;
            press("backButton");
            QTRY_VERIFY(!test::processExists(m_avrdude));
            QTRY_COMPARE(shownTitle(), QStringLiteral("はじめに"));
            QTRY_VERIFY(!writer().running());
            QVERIFY2(console.lines().contains(
                         QStringLiteral("DEBUG: Back button clicked while avrdude waits for the "
                                        "device: avrdude is stopped; nothing was written.")),
                     qPrintable(console.text()));
        }

        SimDevice device(SimDevice::Mode::Normal);
        runToTheWritingPage(device);
        expectSuccess(device);
    }

    // Where the temporary directory is mounted noexec, avrdude could not run from it: the work
    // directory moves to the user's cache directory and the update works all the same.
    void updateWhereTheTemporaryDirectoryForbidsRunningPrograms() {
        const test::ScratchMount noexec(MS_NOEXEC);
        if (!noexec.mounted())
            QSKIP(qPrintable(noexec.refusal()));
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        // Made before the program takes the mount as its temporary directory, so that what lies
        // there afterwards is the program's.
        ConsoleCapture console;
        SimDevice device(SimDevice::Mode::Normal);
        startProgram(noexec.path());
        const QString work = cache.path() + QStringLiteral("/Pemora01FirmwareUpdater/");

        runToTheWritingPage(device);
        expectSuccess(device);
        const QStringList printed = console.lines();

        QCOMPARE(workDirectory(), work);
        QVERIFY(QFileInfo(work + QStringLiteral("avrdude/avrdude")).isExecutable());
        QVERIFY(QDir(noexec.path()).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries));
        QVERIFY2(printed.contains(QStringLiteral("DEBUG: The temporary directory %1 does not allow "
                                                 "running programs; working in %2 instead.")
                                      .arg(noexec.path(), work)),
                 qPrintable(printed.join(u'\n')));
    }

    // Where the cache directory is noexec as well, avrdude can run from nowhere: the page says
    // so and offers the way back, and the console names both places.
    void noPlaceThatAllowsProgramsIsSaidPlainly() {
        const test::ScratchMount noexec(MS_NOEXEC);
        if (!noexec.mounted())
            QSKIP(qPrintable(noexec.refusal()));
        const QString temporary = noexec.path() + QStringLiteral("/tmp");
        const QString cache = noexec.path() + QStringLiteral("/cache");
        QVERIFY(QDir().mkpath(temporary));
        qputenv("XDG_CACHE_HOME", cache.toUtf8());
        ConsoleCapture console;
        SimDevice device(SimDevice::Mode::Normal);
        startProgram(temporary);

        m_program->driver().runToTheDetectedDevice(device);
        press("nextButton");
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), test::failureTitle, 30000);

        QVERIFY(button("backButton")->isEnabled());
        QCOMPARE(state().writeMessage, test::noPlaceToRunPrograms);
        QVERIFY(!button("nextButton")->isEnabled());
        const QString printed = console.text();
        QVERIFY2(printed.contains(QStringLiteral("DEBUG: The write ended early: Neither the "
                                                 "temporary directory %1 nor the cache directory "
                                                 "%2 allows running programs")
                                      .arg(temporary, cache)),
                 qPrintable(printed));
        QVERIFY(!printed.contains(QStringLiteral("Uploading firmware.")));
        press("backButton");
        QTRY_COMPARE(state().currentStep, Step::Introduction);
    }

    // A full disk while staging or decrypting: the page sends the user back and its log, like the
    // console, says the disk is full rather than that a file went missing.
    void fullDiskIsNamedAsTheCause_data() {
        QTest::addColumn<bool>("roomForStaging");
        QTest::newRow("while staging") << false;
        QTest::newRow("while decrypting") << true;
    }
    void fullDiskIsNamedAsTheCause() {
        QFETCH(bool, roomForStaging);
        qint64 staged = 0;
        for (const QString &asset : {QStringLiteral(":/assets/avrdude/linux/avrdude"),
                                     QStringLiteral(":/assets/avrdude/") + firmwareAssetName,
                                     QStringLiteral(":/assets/avrdude/") + avrdudeConfAssetName})
            staged += QFileInfo(asset).size();
        // Room for the staged files (in whole pages) and a little more, but not for the clear
        // configuration, which is about as large as its payload.
        const qint64 kilobytes = roomForStaging ? (staged / 4096 + 8) * 4 + 64 : 64;
        const test::ScratchMount small(0, "size=" + QByteArray::number(kilobytes) + "k");
        if (!small.mounted())
            QSKIP(qPrintable(small.refusal()));
        // Made before the program takes the mount as its temporary directory, so that they take
        // none of its room.
        ConsoleCapture console;
        SimDevice device(SimDevice::Mode::Normal);
        startProgram(small.path());

        m_program->driver().runToTheDetectedDevice(device);
        press("nextButton");
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), QStringLiteral("エラーが発生しました"), 30000);
        const QString printed = console.text();

        QVERIFY(button("backButton")->isEnabled());
        QVERIFY2(writer().log().contains(QStringLiteral("No space left on device")),
                 qPrintable(writer().log().text()));
        QVERIFY(!writer().log().contains(QStringLiteral("Input file not found.")));
        QVERIFY2(printed.contains(QStringLiteral("No space left on device")), qPrintable(printed));
        QCOMPARE(printed.contains(QStringLiteral("DEBUG: Decrypt file")), roomForStaging);
    }

private:
    std::unique_ptr<ProgramFixture> m_program;
    double m_highestRatio = 0;
    qint64 m_avrdude = 0;
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
