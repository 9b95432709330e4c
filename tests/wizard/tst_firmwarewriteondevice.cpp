#include "childprocesses.h"
#include "consolecapture.h"
#include "environmentoverride.h"
#include "intelhex.h"
#include "payload/assetnames.h"
#include "payload/workdirectory.h"
#include "simdevice.h"
#include "taskoutcome.h"
#include "wizard/wizardflow.h"
#include "workdirectory.h"
#include "write/firmwarewriter.h"
#include "writerresults.h"
#include "writingtexts.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <grp.h>
#include <sys/stat.h>

using namespace pemora;
using namespace pemora::test;
using sim::SimDevice;

namespace {

const QString avrdudeProgram = QStringLiteral("/usr/bin/avrdude");
const QString systemAvrdudeConf = QStringLiteral("/etc/avrdude.conf");

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The write with the real avrdude, the real configuration and a firmware image, against the
// simulated device on a pseudo-terminal.
class TestFirmwareWriteOnDevice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void writeOnDevice_data();
    void writeOnDevice();
    void verificationIsAPhaseOfItsOwn();
    void portProblemsGiveHints_data();
    void portProblemsGiveHints();
    void deviceFailingMidWriteEndsTheWrite_data();
    void deviceFailingMidWriteEndsTheWrite();

private:
    // avrdude and the two payloads in the work directory as the program stages them: copied, the
    // program not yet executable.
    bool stageForTheWrite() const {
        return test::WorkDirectory::writeFile(QStringLiteral("avrdude"),
                                              readFile(avrdudeProgram)) &&
               test::WorkDirectory::writePayload(avrdudeConfAssetName,
                                                 readFile(systemAvrdudeConf)) &&
               test::WorkDirectory::writePayload(firmwareAssetName, m_firmwareHex);
    }

    QByteArray m_firmwareHex;
};

void TestFirmwareWriteOnDevice::initTestCase() {
    if (!QFile::exists(avrdudeProgram) || !QFile::exists(systemAvrdudeConf))
        QSKIP("avrdude is not installed");
    m_firmwareHex = readFile(QFINDTESTDATA("../../assets/firmware/demo-firmware.hex"));
    QVERIFY(!m_firmwareHex.isEmpty());
}

void TestFirmwareWriteOnDevice::writeOnDevice_data() {
    QTest::addColumn<SimDevice::Mode>("mode");
    QTest::addColumn<QString>("returnCode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("hint");

    QTest::newRow("normal") << SimDevice::Mode::Normal << "0" << successTitle
                            << QStringLiteral("ファームウェアの書き込みが正しく終了しました。")
                            << QString();
    QTest::newRow("wrong sync byte")
        << SimDevice::Mode::Badsync << "1" << failureTitle << startOver << QString();
    // A byte stored wrong is found when avrdude reads the flash back.
    QTest::newRow("one byte stored wrong")
        << SimDevice::Mode::Corrupt << "1" << failureTitle << startOver << verificationHint;
}

void TestFirmwareWriteOnDevice::writeOnDevice() {
    QFETCH(SimDevice::Mode, mode);
    QFETCH(QString, returnCode);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, hint);

    test::WorkDirectory work;
    QVERIFY(work.isValid());
    QVERIFY(stageForTheWrite());

    SimDevice device(mode);
    QVERIFY2(device.start(), qPrintable(device.errorString()));
    WizardFlow wizard;
    const WizardState &state = wizard.state();
    wizard.update([](WizardState &changed) { changed.nextEnabled = changed.backEnabled = false; });
    QStringList printed;
    {
        ConsoleCapture console;
        const test::EnvironmentOverride environment(device.avrdudeEnvironment());
        QCOMPARE(test::runToEnd(wizard.writer().write(device.portPath())).error, QString());
        printed = console.lines();
    }

    const bool succeeded = title == successTitle;
    QVERIFY2(wizard.writer().log().text().endsWith(QStringLiteral("\nReturn Code:") + returnCode),
             qPrintable(wizard.writer().log().text().right(1500)));
    QCOMPARE(test::returnCodeOf(wizard.state()), returnCode);
    QCOMPARE(state.writeHeaderText, title);
    QCOMPARE(state.writeMessage, message);
    QCOMPARE(state.nextEnabled, succeeded);
    QCOMPARE(state.backEnabled, !succeeded);
    QCOMPARE(state.writeHint, hint);
    QCOMPARE(printed.contains(QStringLiteral("DEBUG: Hint: ") + hint), !hint.isEmpty());
    if (succeeded) {
        QVERIFY(state.progressRatio > 0.5);
        const std::optional<QByteArray> flash = device.flashImage();
        QVERIFY(flash);
        QVERIFY(*flash == sim::intelHexToImage(m_firmwareHex));
    }
    QVERIFY(device.waitForExit(10000));
}

// The status line says when avrdude stops writing and starts reading the flash back.
void TestFirmwareWriteOnDevice::verificationIsAPhaseOfItsOwn() {
    test::WorkDirectory work;
    QVERIFY(stageForTheWrite());
    SimDevice device(SimDevice::Mode::Normal);
    QVERIFY2(device.start(), qPrintable(device.errorString()));

    WizardFlow wizard;
    const WizardState &state = wizard.state();
    QStringList statusLines;
    connect(&wizard, &WizardFlow::changed, this, [&] {
        if (statusLines.value(statusLines.size() - 1) != state.writeMessage)
            statusLines.append(state.writeMessage);
    });
    {
        const test::EnvironmentOverride environment(device.avrdudeEnvironment());
        QCOMPARE(test::runToEnd(wizard.writer().write(device.portPath())).error, QString());
    }
    QCOMPARE(state.writeHeaderText, successTitle);
    QVERIFY2(wizard.writer().log().contains(QStringLiteral("bytes of flash verified")),
             qPrintable(wizard.writer().log().text()));

    // Writing first, then verifying, never back; the dots go on cycling across the change.
    const auto firstVerifying =
        std::find_if(statusLines.begin(), statusLines.end(),
                     [](const QString &line) { return line.startsWith(verifyingMessage); });
    QVERIFY2(firstVerifying != statusLines.end(), qPrintable(statusLines.join(u'|')));
    QVERIFY(std::all_of(statusLines.begin() + 1, firstVerifying,
                        [](const QString &line) { return line.startsWith(writingMessage); }));
    QVERIFY(std::all_of(firstVerifying, statusLines.end() - 1, [](const QString &line) {
        return line.startsWith(verifyingMessage) && line.size() - verifyingMessage.size() <= 5 &&
               line.endsWith(u'.');
    }));
    QVERIFY(device.waitForExit(10000));
}

void TestFirmwareWriteOnDevice::portProblemsGiveHints_data() {
    QTest::addColumn<QByteArray>("openError");
    QTest::addColumn<bool>("portGone");
    QTest::addColumn<QString>("hint");

    // A pseudo-terminal belongs to its user or to group tty (or root, where devpts is mounted
    // without gid=5): never an ordinary serial port, so the hint sends the user to the
    // administrator.
    QTest::newRow("user outside the port's group")
        << QByteArray("EACCES") << false << administratorPortPermissionHint;
    QTest::newRow("port held by another program")
        << QByteArray("EBUSY") << false
        << QStringLiteral("ヒント: シリアルポートが他のアプリケーションで使用中です。シリアルモニ"
                          "ターなど、ポートを使うアプリケーションを閉じてから、はじめからやり直"
                          "してください。");
    QTest::newRow("device unplugged before the write")
        << QByteArray() << true
        << QStringLiteral("ヒント: デバイスが見つかりません。USBケーブルを抜き差ししてから、はじ"
                          "めからやり直してください。");
}

// avrdude's own words when it cannot open the port lead to a hint below the failure's texts.
void TestFirmwareWriteOnDevice::portProblemsGiveHints() {
    QFETCH(QByteArray, openError);
    QFETCH(bool, portGone);
    QFETCH(QString, hint);

    test::WorkDirectory work;
    QVERIFY(stageForTheWrite());
    SimDevice device(SimDevice::Mode::Normal);
    QVERIFY2(device.start(), qPrintable(device.errorString()));
    const QString port = device.portPath() + (portGone ? QStringLiteral("-gone") : QString());
    QProcessEnvironment environment = device.avrdudeEnvironment();
    environment.insert(QStringLiteral("PTYSHIM_OPEN_ERROR"), QString::fromLatin1(openError));

    WizardFlow wizard;
    const WizardState &state = wizard.state();
    ConsoleCapture console;
    {
        const test::EnvironmentOverride override(environment);
        QCOMPARE(test::runToEnd(wizard.writer().write(port)).error, QString());
    }
    const QStringList printed = console.lines();

    QCOMPARE(test::returnCodeOf(wizard.state()), QStringLiteral("1"));
    QVERIFY2(wizard.writer().log().contains(QStringLiteral("cannot open port ") + port),
             qPrintable(wizard.writer().log().text()));
    QCOMPARE(state.writeHeaderText, failureTitle);
    QCOMPARE(state.writeMessage, startOver);
    QCOMPARE(state.writeHint, hint);
    QVERIFY(printed.contains(QStringLiteral("DEBUG: Hint: ") + hint));
    QVERIFY(state.backEnabled);
}

void TestFirmwareWriteOnDevice::deviceFailingMidWriteEndsTheWrite_data() {
    QTest::addColumn<SimDevice::Mode>("mode");
    // The silence bound for the write; 0 for the program's own.
    QTest::addColumn<int>("silenceBoundMs");
    QTest::addColumn<QString>("message");
    // What the log and the console say about the end, with %1 for the port.
    QTest::addColumn<QString>("note");

    const QString usbConnectionLost = QStringLiteral(
        "デバイスとのUSB接続が失われました。戻るボタンを押下しはじめからやり直してください。");
    const QString portDisappeared = QStringLiteral(
        "The port %1 disappeared while avrdude was using it: the device was unplugged or lost its "
        "power.");
    // The port's device file goes and avrdude reads an endless end of file: only the watch on
    // the port ends the write.
    QTest::newRow("cable pulled, the port hung up")
        << SimDevice::Mode::Hangup << 0 << usbConnectionLost << portDisappeared;
    // Reads and writes fail as well, and avrdude gives up on its own with 1 when reading the flash
    // back fails too; the vanished port still says what happened.
    QTest::newRow("cable pulled, the port failing")
        << SimDevice::Mode::Disconnect << 0 << usbConnectionLost << portDisappeared;
    // Below the 5 s avrdude waits for an answer, above the start-up's quiet spell.
    QTest::newRow("device falls silent")
        << SimDevice::Mode::Stall << 3000
        << QStringLiteral(
               "デバイスが応答しません。戻るボタンを押下しはじめからやり直してください。")
        << QStringLiteral("avrdude wrote nothing for 3 s and was stopped: the device does not "
                          "answer.");
}

// A device that goes away or falls silent in the middle of the write ends it on the page's
// failure texts, with the way back, and leaves no avrdude behind.
void TestFirmwareWriteOnDevice::deviceFailingMidWriteEndsTheWrite() {
    QFETCH(SimDevice::Mode, mode);
    QFETCH(int, silenceBoundMs);
    QFETCH(QString, message);
    QFETCH(QString, note);

    test::WorkDirectory work;
    QVERIFY(stageForTheWrite());
    SimDevice device(mode);
    QVERIFY2(device.start(), qPrintable(device.errorString()));
    note.replace(QStringLiteral("%1"), device.portPath());
    WizardFlow wizard;
    if (silenceBoundMs > 0)
        wizard.writer().setSilenceBound(std::chrono::milliseconds(silenceBoundMs));
    const WizardState &state = wizard.state();
    wizard.update([](WizardState &changed) { changed.nextEnabled = changed.backEnabled = false; });
    const QSet<qint64> before = test::childProcesses();
    QSet<qint64> avrdude;
    // avrdude runs once it speaks.
    connect(&wizard.writer(), &FirmwareWriter::progressed, this, [&] {
        if (avrdude.isEmpty())
            avrdude = test::childProcesses() - before;
    });
    QStringList printed;
    {
        ConsoleCapture console;
        const test::EnvironmentOverride environment(device.avrdudeEnvironment());
        QCOMPARE(test::runToEnd(wizard.writer().write(device.portPath())).error, QString());
        printed = console.lines();
    }

    const QString log = wizard.writer().log().text();
    QVERIFY2(log.contains(QStringLiteral("Writing | ")), qPrintable(log.right(1500)));
    QVERIFY2(log.contains(u'\n' + note + QStringLiteral("\nReturn Code:")),
             qPrintable(log.right(1500)));
    QVERIFY2(printed.contains(QStringLiteral("DEBUG: ") + note), qPrintable(printed.join(u'\n')));
    QCOMPARE(state.writeHeaderText, failureTitle);
    QCOMPARE(state.writeMessage, message);
    QVERIFY(state.backEnabled);
    QVERIFY(!state.nextEnabled);
    QCOMPARE(avrdude.size(), 1);
    QVERIFY(!test::processExists(*avrdude.begin()));
    QVERIFY(device.waitForExit(10000));
}

QTEST_MAIN(TestFirmwareWriteOnDevice)
#include "tst_firmwarewriteondevice.moc"
