#include "common/sharedvariables.h"
#include "consolecapture.h"
#include "environmentoverride.h"
#include "intelhex.h"
#include "payload/assetnames.h"
#include "payload/workdirectory.h"
#include "simdevice.h"
#include "taskoutcome.h"
#include "wizard/firmwarewrite.h"
#include "wizard/mystatefulwidgetstate.h"
#include "workdirectory.h"
#include "writingtexts.h"

#include <QFile>
#include <QTest>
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
    void portProblemsGiveHints_data();
    void portProblemsGiveHints();

private:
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

    QTest::newRow("normal") << SimDevice::Mode::Normal << "0" << successTitle
                            << QStringLiteral("ファームウェアの書き込みが正しく終了しました。");
    // avrdude exits with 0 after losing the device part-way; only its log tells.
    QTest::newRow("disconnect") << SimDevice::Mode::Disconnect << "0" << failureTitle
                                << QStringLiteral("デバイスとのUSB接続が失われました。戻るボタンを"
                                                  "押下しはじめからやり直してください。");
    QTest::newRow("wrong sync byte")
        << SimDevice::Mode::Badsync << "1" << failureTitle << startOver;
}

void TestFirmwareWriteOnDevice::writeOnDevice() {
    QFETCH(SimDevice::Mode, mode);
    QFETCH(QString, returnCode);
    QFETCH(QString, title);
    QFETCH(QString, message);

    test::WorkDirectory work;
    QVERIFY(work.isValid());
    // Staged as the program stages it: copied, not yet executable.
    QVERIFY(test::WorkDirectory::writeFile(QStringLiteral("avrdude"), readFile(avrdudeProgram)));
    QVERIFY(test::WorkDirectory::writePayload(avrdudeConfAssetName, readFile(systemAvrdudeConf)));
    QVERIFY(test::WorkDirectory::writePayload(firmwareAssetName, m_firmwareHex));

    SimDevice device(mode);
    QVERIFY2(device.start(), qPrintable(device.errorString()));
    MyStatefulWidgetState state;
    state.nextEnabled = false;
    state.backEnabled = false;
    {
        const test::EnvironmentOverride environment(device.avrdudeEnvironment());
        QCOMPARE(test::runToEnd(uploadFirmware(state, device.portPath())).error, QString());
    }

    const bool succeeded = title == successTitle;
    QVERIFY2(avrdudeLog.text().endsWith(QStringLiteral("\nReturn Code:") + returnCode),
             qPrintable(avrdudeLog.text()));
    QCOMPARE(avrdudeReturnCode, returnCode);
    QCOMPARE(state.writeHeaderText, title);
    QCOMPARE(state.writeMessage, message);
    QCOMPARE(state.nextEnabled, succeeded);
    QCOMPARE(state.backEnabled, !succeeded);
    if (succeeded) {
        QVERIFY(state.progressRatio > 0.5);
        const std::optional<QByteArray> flash = device.flashImage();
        QVERIFY(flash);
        QVERIFY(*flash == sim::intelHexToImage(m_firmwareHex));
    }
    QVERIFY(device.waitForExit(10000));
}

void TestFirmwareWriteOnDevice::portProblemsGiveHints_data() {
    QTest::addColumn<QByteArray>("openError");
    QTest::addColumn<bool>("portGone");
    QTest::addColumn<QString>("hint");

    QTest::newRow("user outside the port's group")
        << QByteArray("EACCES") << false
        << QStringLiteral("ヒント: シリアルポートを開く権限がありません。ユーザーを %1 グループに"
                          "追加し（sudo usermod -aG %1 $USER）、ログインし直してから、もう一度お試"
                          "しください。");
    QTest::newRow("port held by another program")
        << QByteArray("EBUSY") << false
        << QStringLiteral("ヒント: シリアルポートが他のアプリケーションで使用中です。シリアルモニ"
                          "ターなど、ポートを使うアプリケーションを閉じてから、もう一度お試しくだ"
                          "さい。");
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
    QVERIFY(test::WorkDirectory::writeFile(QStringLiteral("avrdude"), readFile(avrdudeProgram)));
    QVERIFY(test::WorkDirectory::writePayload(avrdudeConfAssetName, readFile(systemAvrdudeConf)));
    QVERIFY(test::WorkDirectory::writePayload(firmwareAssetName, m_firmwareHex));
    SimDevice device(SimDevice::Mode::Normal);
    QVERIFY2(device.start(), qPrintable(device.errorString()));
    const QString port = device.portPath() + (portGone ? QStringLiteral("-gone") : QString());
    QProcessEnvironment environment = device.avrdudeEnvironment();
    environment.insert(QStringLiteral("PTYSHIM_OPEN_ERROR"), QString::fromLatin1(openError));
    // The group that owns the simulated port's device file (tty for a pseudo-terminal).
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(device.portPath()).constData(), &status), 0);
    const QString group = QString::fromLocal8Bit(::getgrgid(status.st_gid)->gr_name);
    hint.replace(QStringLiteral("%1"), group);

    MyStatefulWidgetState state;
    ConsoleCapture console;
    {
        const test::EnvironmentOverride override(environment);
        QCOMPARE(test::runToEnd(uploadFirmware(state, port)).error, QString());
    }
    const QStringList printed = console.lines();

    QCOMPARE(avrdudeReturnCode, QStringLiteral("1"));
    QVERIFY2(avrdudeLog.contains(QStringLiteral("cannot open port ") + port),
             qPrintable(avrdudeLog.text()));
    QCOMPARE(state.writeHeaderText, failureTitle);
    QCOMPARE(state.writeMessage, startOver);
    QCOMPARE(state.writeHint, hint);
    QVERIFY(printed.contains(QStringLiteral("DEBUG: Hint: ") + hint));
    QVERIFY(state.backEnabled);
}

QTEST_MAIN(TestFirmwareWriteOnDevice)
#include "tst_firmwarewriteondevice.moc"
