/*
 * Runs the real avrdude against a simulated device and checks its exit code, its log and the flash
 * contents the device ends up with; separate rows feed Intel HEX text straight to the parser.
 * initTestCase has to succeed first: it puts a configuration file and a generated firmware.hex in
 * one temporary directory and keeps the matching flash image for comparison. The avrdude tests
 * then start a device of their own, pass its port and environment to avrdude, and at the end
 * expect the simulator to exit. Without avrdude installed, the skip in initTestCase leaves out the
 * Intel HEX rows too.
 */
#include "intelhex.h"
#include "simdevice.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using pemora::sim::SimDevice;

namespace {

const QString avrdudeProgram = QStringLiteral("/usr/bin/avrdude");
const QString systemAvrdudeConf = QStringLiteral("/etc/avrdude.conf");
constexpr quint16 firmwareAddress = 0x200;
// Not a whole number of 128-byte pages, so avrdude has to read back the last page to pad it.
constexpr qsizetype firmwareSize = 3000;
// avrdude gives up on a silent port after ten sync attempts, about a minute here.
constexpr int avrdudeRunBoundMs = 180000;

// Erased flash reads as 0xff, so any byte a test does not expect to be written must still hold
// that value.
QByteArray erasedImage() {
    return QByteArray(pemora::sim::flashImageSize, '\xff');
}

} // namespace

class TestSimDevice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void avrdudeAgainstSimulator_data();
    void avrdudeAgainstSimulator();
    void deviceFailingMidWriteLeavesAvrdudeWaiting_data();
    void deviceFailingMidWriteLeavesAvrdudeWaiting();
    void intelHexToImage_data();
    void intelHexToImage();

private:
    // Working directory of the avrdude runs, which is why their command lines name avrdude.conf
    // and firmware.hex without a path.
    QTemporaryDir m_avrdudeDir;
    // Filled by initTestCase, which QtTest runs before the _data functions that copy this image
    // into their rows.
    QByteArray m_firmwareImage;
};

void TestSimDevice::initTestCase() {
    if (!QFile::exists(avrdudeProgram))
        QSKIP("avrdude is not installed");
    QVERIFY(m_avrdudeDir.isValid());
    QVERIFY(QFile::copy(systemAvrdudeConf, m_avrdudeDir.filePath(QStringLiteral("avrdude.conf"))));

    QByteArray firmware(firmwareSize, Qt::Uninitialized);
    // The fixed seed gives the same firmware on every run, so a failure can be repeated.
    QRandomGenerator generator(1208);
    for (char &byte : firmware)
        byte = static_cast<char>(generator.bounded(256));
    QFile hexFile(m_avrdudeDir.filePath(QStringLiteral("firmware.hex")));
    QVERIFY(hexFile.open(QIODevice::WriteOnly));
    QVERIFY(hexFile.write(pemora::sim::intelHexFromData(firmware, firmwareAddress)) > 0);
    // Closing flushes the file; avrdude opens it later from another process and must find all
    // records.
    hexFile.close();

    m_firmwareImage = erasedImage();
    // Replaces as many bytes as it inserts, so the image keeps its size: the firmware fills
    // offsets 512 to 3511 and 0xff surrounds it.
    m_firmwareImage.replace(firmwareAddress, firmwareSize, firmware);
}

void TestSimDevice::avrdudeAgainstSimulator_data() {
    QTest::addColumn<SimDevice::Mode>("mode");
    // Whether avrdude reads the flash back after writing it (no -V).
    QTest::addColumn<bool>("verify");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("expectedLines");
    // True when the log must not contain "error" in any letter case, false when it must.
    QTest::addColumn<bool>("errorFree");
    // Empty when the device must never have left programming mode.
    QTest::addColumn<QByteArray>("flash");

    QTest::newRow("normal") << SimDevice::Mode::Normal << false << 0
                            << QStringList{"Writing | ", "3000 bytes of flash written"} << true
                            << m_firmwareImage;
    QTest::newRow("normal, verified")
        << SimDevice::Mode::Normal << true << 0
        << QStringList{"Writing | ", "Reading | ", "3000 bytes of flash verified"} << true
        << m_firmwareImage;
    // The flipped bit is read back as stored, so only verification sees it.
    QByteArray corrupted = m_firmwareImage;
    // Flips the lowest bit of the first firmware byte only, so 0x6d would become 0x6c; the other
    // bytes stay as sent.
    corrupted[firmwareAddress] = char(corrupted.at(firmwareAddress) ^ 0x01);
    QTest::newRow("corrupt, verified")
        << SimDevice::Mode::Corrupt << true << 1
        << QStringList{"Writing | ", "Reading | ", "verification mismatch"} << false << corrupted;
    // Without the read-back the same damage goes unnoticed: exit code 0 and a log free of errors,
    // although the flash is wrong.
    QTest::newRow("corrupt, not verified")
        << SimDevice::Mode::Corrupt << false << 0
        << QStringList{"Writing | ", "3000 bytes of flash written"} << true << corrupted;
    QTest::newRow("silent") << SimDevice::Mode::Silent << false << 1
                            << QStringList{"programmer is not responding",
                                           "attempt 10 of 10: not in sync",
                                           "unable to open programmer arduino"}
                            << false << QByteArray();
    // avrdude falls back to byte-wise writes after the lost page and still exits with 0: only
    // its log shows that the device went away.
    QTest::newRow("disconnect") << SimDevice::Mode::Disconnect << false << 0
                                << QStringList{"Writing | ",
                                               "ser_recv() OS error: unable to read: "
                                               "Input/output error",
                                               "***failed;"}
                                << false << QByteArray();
    // avrdude still says goodbye after the failed start: the device leaves programming mode
    // with nothing written.
    QTest::newRow("badsync") << SimDevice::Mode::Badsync << false << 1
                             << QStringList{"protocol expects sync byte 0x14 but got 0x6d",
                                            "initialization failed"}
                             << false << erasedImage();
}

void TestSimDevice::avrdudeAgainstSimulator() {
    QFETCH(SimDevice::Mode, mode);
    QFETCH(bool, verify);
    QFETCH(int, exitCode);
    QFETCH(QStringList, expectedLines);
    QFETCH(bool, errorFree);
    QFETCH(QByteArray, flash);

    // Declared before the process so that it is destroyed after it: when a check returns early,
    // avrdude is ended while its device still exists.
    SimDevice device(mode);
    QVERIFY2(device.start(), qPrintable(device.errorString()));

    QProcess avrdude;
    avrdude.setWorkingDirectory(m_avrdudeDir.path());
    avrdude.setProcessEnvironment(device.avrdudeEnvironment());
    QStringList arguments{
        "-Cavrdude.conf",         "-v",       "-patmega3208", "-carduino",
        "-P" + device.portPath(), "-b115200", "-D",           "-Uflash:w:firmware.hex:i"};
    // avrdude verifies by default, so leaving verification out takes an extra option. Index 2 puts
    // it between -v and -patmega3208.
    if (!verify)
        arguments.insert(2, QStringLiteral("-V"));
    avrdude.start(avrdudeProgram, arguments);
    QVERIFY2(avrdude.waitForFinished(avrdudeRunBoundMs), qPrintable(avrdude.errorString()));
    // The two streams are joined one after the other, so their relative order is lost; the checks
    // below only look for text anywhere in the result.
    const QString output =
        QString::fromLocal8Bit(avrdude.readAllStandardOutput() + avrdude.readAllStandardError());

    QCOMPARE(avrdude.exitStatus(), QProcess::NormalExit);
    QVERIFY2(avrdude.exitCode() == exitCode, qPrintable(output));
    for (const QString &line : expectedLines)
        QVERIFY2(output.contains(line), qPrintable(line + " missing from:\n" + output));
    // Compares both ways: a row with errorFree false also fails if avrdude reports no error at
    // all.
    QCOMPARE(!output.contains(QStringLiteral("error"), Qt::CaseInsensitive), errorFree);
    QCOMPARE(device.unplugged(), mode == SimDevice::Mode::Disconnect);
    // Nothing may outlive the test: the simulator ends once avrdude has closed the port.
    QVERIFY(device.waitForExit(10000));
    const std::optional<QByteArray> deviceFlash = device.flashImage();
    // An empty expected image stands for no image at all, which differs from an erased one:
    // "silent" expects no value, "badsync" a full image of 0xff.
    QCOMPARE(deviceFlash.has_value(), !flash.isEmpty());
    if (deviceFlash) {
        QCOMPARE(deviceFlash->size(), flash.size());
        QVERIFY2(*deviceFlash == flash, "flash differs from the expected image");
    }
}

void TestSimDevice::deviceFailingMidWriteLeavesAvrdudeWaiting_data() {
    QTest::addColumn<SimDevice::Mode>("mode");
    // Whether the port's path must still exist after the failure; together with the log text it
    // tells the two failures apart.
    QTest::addColumn<bool>("portRemains");
    // What avrdude has said once the device has failed.
    QTest::addColumn<QString>("said");

    // The port's device file goes; avrdude reads an endless end of file and says nothing more.
    QTest::newRow("hangup") << SimDevice::Mode::Hangup << false << QStringLiteral("Writing | ");
    QTest::newRow("stall") << SimDevice::Mode::Stall << true
                           << QStringLiteral("programmer is not responding");
}

// Whatever avrdude would do in the end, it is still waiting well after the device has failed,
// with nothing injected: the program has to notice by itself.
void TestSimDevice::deviceFailingMidWriteLeavesAvrdudeWaiting() {
    QFETCH(SimDevice::Mode, mode);
    QFETCH(bool, portRemains);
    QFETCH(QString, said);

    SimDevice device(mode);
    QVERIFY2(device.start(), qPrintable(device.errorString()));
    QProcess avrdude;
    avrdude.setWorkingDirectory(m_avrdudeDir.path());
    avrdude.setProcessEnvironment(device.avrdudeEnvironment());
    // Merged so that a single readAll sees both output streams.
    avrdude.setProcessChannelMode(QProcess::MergedChannels);
    avrdude.start(avrdudeProgram,
                  {"-Cavrdude.conf", "-v", "-patmega3208", "-carduino", "-P" + device.portPath(),
                   "-b115200", "-D", "-Uflash:w:firmware.hex:i"});
    QString output;
    const auto hasSaid = [&] {
        // readAll hands over only what arrived since the last call, so the pieces are collected;
        // the text looked for may be spread over several of them.
        output += QString::fromLocal8Bit(avrdude.readAll());
        return output.contains(said);
    };

    // Tries again until both conditions hold, running the event loop in between so that new output
    // from avrdude can arrive.
    QTRY_VERIFY_WITH_TIMEOUT(hasSaid() && QFile::exists(device.portPath()) == portRemains, 20000);
    // Here the timeout is the expected result: avrdude must still be running two seconds after the
    // failure was seen.
    QVERIFY2(!avrdude.waitForFinished(2000), qPrintable(output + avrdude.readAll()));
    QVERIFY(!device.unplugged());
    // avrdude has to be ended by force, and before the simulator is waited for, because the
    // simulator exits only after the port is closed.
    avrdude.kill();
    QVERIFY(avrdude.waitForFinished());
    QVERIFY(device.waitForExit(10000));
}

void TestSimDevice::intelHexToImage_data() {
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<qsizetype>("address");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("valid");

    // A record without data, of type 01. Its bytes add up to 0x100, and the low byte of zero is
    // what makes a checksum right.
    const QByteArray endOfFile = ":00000001FF\n";
    // Three bytes from 0x7ffd end at 0x7fff, the last address that fits. "past the flash" puts two
    // bytes at 0x7fff and so goes one too far.
    QTest::newRow("written") << pemora::sim::intelHexFromData("\x01\x02\x03", 0x7ffd)
                             << qsizetype{0x7ffd} << QByteArray("\x01\x02\x03") << true;
    // The type 03 record holds a start address and must add nothing to the image; only the three
    // bytes at 0x30 count.
    QTest::newRow("crlf and start address")
        << QByteArray(":0300300002337A1E\r\n:04000003000000C039\r\n") + endOfFile << qsizetype{0x30}
        << QByteArray("\x02\x33\x7a") << true;
    // Segment 0x0100 is multiplied by 16, which moves the data record's address 0 to 0x1000.
    QTest::newRow("extended segment") << ":020000020100FB\n:0100000055AA\n" + endOfFile
                                      << qsizetype{0x1000} << QByteArray("\x55") << true;
    // The record of the row above it with 1F for 1E: the sum becomes 0x101 instead of 0x100.
    QTest::newRow("bad checksum") << ":0300300002337A1F\n" + endOfFile << qsizetype{0}
                                  << QByteArray() << false;
    QTest::newRow("no end of file")
        << QByteArray(":0300300002337A1E\n") << qsizetype{0} << QByteArray() << false;
    QTest::newRow("past the flash") << pemora::sim::intelHexFromData("\x01\x02", 0x7fff)
                                    << qsizetype{0} << QByteArray() << false;
    // The type 04 record supplies the upper 16 address bits, so the data byte would land at
    // 0x10000.
    QTest::newRow("linear address past the flash")
        << ":020000040001F9\n:0100000055AA\n" + endOfFile << qsizetype{0} << QByteArray() << false;
    QTest::newRow("stray character")
        << ":03003000023G7A1E\n" + endOfFile << qsizetype{0} << QByteArray() << false;
    // The checksum is right for these bytes (0xe3 + 0x1d = 0x100), so only the count, four
    // announced and three present, can cause the refusal.
    QTest::newRow("short count") << ":0400300002337A1D\n" + endOfFile << qsizetype{0}
                                 << QByteArray() << false;
}

void TestSimDevice::intelHexToImage() {
    QFETCH(QByteArray, hex);
    QFETCH(qsizetype, address);
    QFETCH(QByteArray, data);
    QFETCH(bool, valid);

    const std::optional<QByteArray> image = pemora::sim::intelHexToImage(hex);
    QCOMPARE(image.has_value(), valid);
    // Refused input has no image to compare; the address and data in those rows are placeholders.
    if (!valid)
        return;
    // Comparing whole images also catches bytes written outside the expected range.
    QByteArray expected = erasedImage();
    expected.replace(address, data.size(), data);
    QVERIFY(*image == expected);
}

QTEST_MAIN(TestSimDevice)
#include "tst_simdevice.moc"
