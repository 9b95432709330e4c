/*
 * Checks listing port names, probing a port and reading its USB identity against a scripted serial
 * port library. Each row hands FakePorts its script: plain lines are port names, lines starting
 * with "!" call for a failure or an oddity, and tab-separated lines describe USB identities. The
 * test then calls listPortNames() or probePort() and compares the result, the error or the fake's
 * log of calls. After each row cleanup() also requires that everything the fake handed out was
 * released, so the error paths are checked for leaks too.
 */
#include "device/porterror.h"
#include "device/serialports.h"
#include "fakeports.h"

#include <QTest>
#include <memory>

using namespace pemora;
using namespace Qt::StringLiterals;

class TestSerialPorts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A new fake for each row, so that no script or log carries over from the row before.
    void init() { m_fake = std::make_unique<FakePorts>(); }
    void cleanup() {
        // Runs after failing rows as well; the text is empty when nothing is left unreleased.
        QCOMPARE(m_fake->unreleased(), QString());
        m_fake.reset();
    }

    void listsPortNames_data();
    void listsPortNames();
    void listingFailure_data();
    void listingFailure();
    void probesPort_data();
    void probesPort();
    void probeFailure_data();
    void probeFailure();
    void probeReadsTheIdentity_data();
    void probeReadsTheIdentity();

private:
    std::unique_ptr<FakePorts> m_fake;
};

void TestSerialPorts::listsPortNames_data() {
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("none") << QByteArrayList{} << QStringList{};
    QTest::newRow("in the library's order")
        << QByteArrayList{"/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyACM0"}
        << QStringList{"/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyACM0"};
    // A port without a name is skipped and does not end the list, wherever it stands: first, in
    // the middle or last.
    QTest::newRow("ports without a name left out")
        << QByteArrayList{"!noname", "/dev/ttyS0", "!noname", "/dev/ttyS1", "!noname"}
        << QStringList{"/dev/ttyS0", "/dev/ttyS1"};
    QTest::newRow("only ports without a name") << QByteArrayList{"!noname"} << QStringList{};
    QTest::newRow("UTF-8 name") << QByteArrayList{"/dev/Ger\xc3\xa4t"}
                                << QStringList{u"/dev/Gerät"_s};
    // The byte e4 is not valid UTF-8 here, so the name is read byte by byte and e4 becomes U+00E4,
    // "ä". The lone c3 becomes U+00C3, "Ã", in the same way.
    QTest::newRow("not UTF-8: one character per byte")
        << QByteArrayList{"/dev/Ger\xe4t", "/dev/\xc3"}
        << QStringList{u"/dev/Gerät"_s, u"/dev/Ã"_s};
    // The bytes ed a0 80 would encode the surrogate U+D800, which UTF-8 forbids, so they become
    // the three characters U+00ED, U+00A0 and U+0080.
    QTest::newRow("surrogate encoded in UTF-8 is not UTF-8")
        << QByteArrayList{"/dev/\xed\xa0\x80"} << QStringList{u"/dev/í\u00a0\u0080"_s};
    // The bytes ef bb bf stay in the name as U+FEFF instead of being dropped as an encoding mark.
    QTest::newRow("leading byte order mark kept")
        << QByteArrayList{"\xef\xbb\xbf/dev/x"} << QStringList{u"\ufeff/dev/x"_s};
    // Code 0 means no error even though the call returned a negative result: the list is empty and
    // nothing is thrown.
    QTest::newRow("negative result with error code 0")
        << QByteArrayList{"/dev/ttyS0", "!list-error 0 Success"} << QStringList{};
}

void TestSerialPorts::listsPortNames() {
    QFETCH(QByteArrayList, lines);
    QFETCH(QStringList, expected);
    m_fake->setLines(lines);

    QCOMPARE(listPortNames(), expected);
}

void TestSerialPorts::listingFailure_data() {
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");

    QTest::newRow("error code and message")
        << QByteArrayList{"/dev/ttyS0", "!list-error 13 Permission denied"}
        << u"Permission denied"_s << 13;
    QTest::newRow("message not UTF-8") << QByteArrayList{"!list-error 5 E/A-Fehler f\xfcr Ger\xe4t"}
                                       << u"E/A-Fehler für Gerät"_s << 5;
    // The sign must survive: -7 is reported as -7.
    QTest::newRow("negative error code") << QByteArrayList{"!list-error -7 odd"} << u"odd"_s << -7;
}

void TestSerialPorts::listingFailure() {
    QFETCH(QByteArrayList, lines);
    QFETCH(QString, message);
    QFETCH(int, code);
    m_fake->setLines(lines);

    try {
        listPortNames();
        QFAIL("no PortError");
    } catch (const PortError &error) {
        QCOMPARE(error.libraryMessage(), message);
        QCOMPARE(error.code(), code);
        // The error keeps the library's message and code apart, while what() has to carry both,
        // encoded as UTF-8.
        const QString text = QString::fromUtf8(error.what());
        QVERIFY2(text.contains(message) && text.contains(QString::number(code)), error.what());
    }
}

void TestSerialPorts::probesPort_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArrayList>("lines");
    // The name as the library must receive it; empty where the probe gives no handle.
    QTest::addColumn<QByteArray>("probedBytes");

    QTest::newRow("listed port") << u"/dev/ttyACM0"_s << QByteArrayList{"/dev/ttyACM0"}
                                 << QByteArray("/dev/ttyACM0");
    // The script lists no port, yet the probe succeeds: probing does not depend on the port being
    // listed.
    QTest::newRow("name encoded as UTF-8")
        << u"/dev/Gerät"_s << QByteArrayList{} << QByteArray("/dev/Ger\xc3\xa4t");
    QTest::newRow("negative result with error code 0 gives no handle")
        << u"/dev/ttyS9"_s << QByteArrayList{"!probe-error /dev/ttyS9 0 Success"} << QByteArray();
}

void TestSerialPorts::probesPort() {
    QFETCH(QString, name);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, probedBytes);
    m_fake->setLines(lines);
    // "*" makes any port a USB port, so a result that is not USB can only come from the missing
    // handle.
    m_fake->setUsbIdentities({"*\tfe01\t0a01\tM\tP\tS\tD"});

    const PortIdentity identity = probePort(name);

    // Without a handle there is nothing to read the identity from.
    QCOMPARE(identity.usb, !probedBytes.isEmpty());
    // With a handle, the port is probed and then freed. Without one, there is no port to free, but
    // the error message was fetched and has to be freed.
    const QByteArrayList expectedLog =
        probedBytes.isEmpty() ? QByteArrayList{"message", "free-message"}
                              : QByteArrayList{"probe " + probedBytes, "free-port " + probedBytes};
    QCOMPARE(m_fake->log(), expectedLog);
}

void TestSerialPorts::probeFailure_data() {
    QTest::addColumn<QByteArrayList>("lines");
    // Whether a PortError is expected; otherwise it must be a plain Error.
    QTest::addColumn<bool>("portError");
    QTest::addColumn<QString>("message");

    QTest::newRow("error code and message")
        << QByteArrayList{"!probe-error /dev/ttyUSB0 16 Device or resource busy"} << true
        << u"Device or resource busy"_s;
    // The same failure as above, but the library has no text for it, so there is no message for a
    // PortError to carry.
    QTest::newRow("no message at all is a plain error")
        << QByteArrayList{"!probe-error /dev/ttyUSB0 16 Device or resource busy", "!no-message"}
        << false << QString();
}

void TestSerialPorts::probeFailure() {
    QFETCH(QByteArrayList, lines);
    QFETCH(bool, portError);
    QFETCH(QString, message);
    m_fake->setLines(lines);

    try {
        probePort(u"/dev/ttyUSB0"_s);
        QFAIL("no error");
    } catch (const PortError &error) {
        QVERIFY(portError);
        QCOMPARE(error.libraryMessage(), message);
        QCOMPARE(error.code(), 16);
    } catch (const Error &error) {
        QVERIFY2(!portError, error.what());
    }
    // The failed probe must not count as a port that was probed.
    QCOMPARE(m_fake->probedNames(), QStringList());
}

void TestSerialPorts::probeReadsTheIdentity_data() {
    QTest::addColumn<QByteArrayList>("usbLines");
    QTest::addColumn<QString>("text");

    // The only identity line belongs to /dev/ttyS0, while the test probes /dev/ttyACM0, which
    // therefore has none and is not USB.
    QTest::newRow("native port") << QByteArrayList{"/dev/ttyS0\tfe01\t0a01\tA\tB\tC\tD"}
                                 << u"not USB"_s;
    // Ids are written with four hexadecimal digits: the scripted a01 appears as 0a01.
    QTest::newRow("USB port with everything")
        << QByteArrayList{"/dev/ttyACM0\tfe01\ta01\tExample Devices (example.org)\tDemo Board\t"
                          "0123456789ABCDEF0123\tDemo Board - CDC ACM"}
        << u"USB, vendor id fe01, product id 0a01, manufacturer \"Example Devices (example.org)\", "
           "product \"Demo Board\", serial number \"0123456789ABCDEF0123\", description \"Demo "
           "Board - CDC ACM\""_s;
    // A line with nothing but the name still makes the port a USB port; each detail is then given
    // as unknown.
    QTest::newRow("USB port the library knows little of")
        << QByteArrayList{"/dev/ttyACM0"}
        << u"USB, vendor id unknown, product id unknown, manufacturer unknown, product unknown, "
           "serial number unknown, description unknown"_s;
    // The two empty fields at the end, serial number and description, read as unknown and not as
    // empty quoted texts.
    QTest::newRow("texts not UTF-8: one character per byte")
        << QByteArrayList{"/dev/ttyACM0\tfe02\tb02\tMuster\tUSB Ger\xe4t\t\t"}
        << u"USB, vendor id fe02, product id 0b02, manufacturer \"Muster\", product \"USB "
           "Gerät\", serial number unknown, description unknown"_s;
    // The line for /dev/ttyS0 does not match the probed port, so the "*" line supplies the
    // identity.
    QTest::newRow("a line for every port")
        << QByteArrayList{"/dev/ttyS0\t1\t2\t\t\t\t",
                          "*\tfe03\tc03\tSample Works\tSerial Bridge\tA9\tSerial Bridge"}
        << u"USB, vendor id fe03, product id 0c03, manufacturer \"Sample Works\", product "
           "\"Serial Bridge\", serial number \"A9\", description \"Serial Bridge\""_s;
}

void TestSerialPorts::probeReadsTheIdentity() {
    QFETCH(QByteArrayList, usbLines);
    QFETCH(QString, text);
    m_fake->setUsbIdentities(usbLines);

    const PortIdentity identity = probePort(u"/dev/ttyACM0"_s);

    QCOMPARE(portIdentityText(identity), text);
    // The texts are compared after the port was freed, so the identity must not depend on the
    // handle; the log also shows that one probe was enough.
    QCOMPARE(m_fake->log(), (QByteArrayList{"probe /dev/ttyACM0", "free-port /dev/ttyACM0"}));
}

QTEST_MAIN(TestSerialPorts)
#include "tst_serialports.moc"
