#include "aclentries.h"
#include "fakesysfs.h"
#include "portaccess/grantportaccess.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <acl/libacl.h>
#include <memory>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pemora::portaccess;
using pemora::test::FakeSysfs;
using pemora::test::namedUserPermissions;

Q_DECLARE_METATYPE(pemora::portaccess::Verdict)

namespace {

// The user the helper is asked to grant to; no account needs to exist for it.
constexpr uid_t caller = 4242;
constexpr uid_t otherUser = 4343;
constexpr int readWrite = ACL_READ | ACL_WRITE;

dev_t usbSerial = makedev(188, 0);
dev_t usbSerialInFolder = makedev(188, 1);
dev_t usbModem = makedev(166, 0);
dev_t virtualConsole = makedev(4, 1);
dev_t builtInSerial = makedev(4, 64);
dev_t pseudoTerminal = makedev(136, 3);
dev_t usbHid = makedev(240, 0);
dev_t ttyOutsideTheTree = makedev(200, 0);

// The permissions that the node's ACL gives user by a named entry; -1 when it names none.
bool setAcl(const QString &path, const char *text) {
    acl_t acl = acl_from_text(text);
    const bool set =
        acl && acl_set_file(QFile::encodeName(path).constData(), ACL_TYPE_ACCESS, acl) == 0;
    acl_free(acl);
    return set;
}

// Every entry below the folder whose ACL holds more than its mode, links not followed.
QStringList withExtendedAcl(const QString &folder) {
    QStringList found;
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (acl_extended_file_nofollow(QFile::encodeName(path).constData()) == 1)
            found.append(path);
    }
    return found;
}

} // namespace

// The helper's decisions on real device nodes made in a temporary folder, with a kernel device
// tree of the test's own; what it changes is read back with libacl.
class TestGrantPortAccess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { m_root.reset(); }
    void decisions_data();
    void decisions();
    void grantKeepsEveryOtherEntry();
    void grantingTwiceKeepsOneEntry();
    void callers_data();
    void callers();
    void installedHelper_data();
    void installedHelper();

private:
    QString devices() const { return m_root->filePath(QStringLiteral("dev")); }
    QString sysfs() const { return m_root->filePath(QStringLiteral("sys")); }
    SystemRoots roots() const {
        return {QFile::encodeName(devices()).toStdString(),
                QFile::encodeName(sysfs()).toStdString()};
    }
    bool makeNode(const QString &path, mode_t type, dev_t number = 0) {
        return ::mknod(QFile::encodeName(path).constData(), type | 0660, number) == 0;
    }
    bool makeTree();

    std::unique_ptr<QTemporaryDir> m_root;
};

void TestGrantPortAccess::initTestCase() {
    if (::geteuid() != 0)
        QSKIP("making device nodes and changing their ACLs needs root");
}

void TestGrantPortAccess::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(makeTree());
}

bool TestGrantPortAccess::makeTree() {
    FakeSysfs sys(sysfs());
    const QString dev = devices();
    const QString elsewhere = m_root->filePath(QStringLiteral("elsewhere"));
    return QDir().mkpath(dev + QStringLiteral("/usb")) &&
           QDir().mkpath(m_root->filePath(QStringLiteral("devx"))) &&
           // The USB serial ports, one of them in a subfolder as /dev/bus/... would be.
           sys.addUsbSerialPort(usbSerial, QStringLiteral("1-1"), QStringLiteral("ttyUSB0")) &&
           makeNode(dev + QStringLiteral("/ttyUSB0"), S_IFCHR, usbSerial) &&
           sys.addUsbSerialPort(usbSerialInFolder, QStringLiteral("1-4"),
                                QStringLiteral("ttyUSB1")) &&
           makeNode(dev + QStringLiteral("/usb/ttyUSB1"), S_IFCHR, usbSerialInFolder) &&
           sys.addUsbSerialPort(usbModem, QStringLiteral("1-2"), QStringLiteral("ttyACM0")) &&
           makeNode(dev + QStringLiteral("/ttyACM0"), S_IFCHR, usbModem) &&
           // A USB serial port's node in a folder merely named like the device folder.
           makeNode(m_root->filePath(QStringLiteral("devx/ttyUSB0")), S_IFCHR, usbSerial) &&
           // Character devices that are not USB serial ports.
           sys.addCharacterDevice(virtualConsole, QStringLiteral("devices/virtual/tty/tty1"),
                                  QStringLiteral("class/tty")) &&
           makeNode(dev + QStringLiteral("/tty1"), S_IFCHR, virtualConsole) &&
           sys.addCharacterDevice(builtInSerial,
                                  QStringLiteral("devices/platform/serial8250/tty/ttyS0"),
                                  QStringLiteral("class/tty")) &&
           makeNode(dev + QStringLiteral("/ttyS0"), S_IFCHR, builtInSerial) &&
           // Pseudo-terminals have no entry in the device tree.
           makeNode(dev + QStringLiteral("/pts3"), S_IFCHR, pseudoTerminal) &&
           sys.addUsbDevice(QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-3")) &&
           sys.addCharacterDevice(
               usbHid,
               QStringLiteral("devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/hidraw/hidraw0"),
               QStringLiteral("class/hidraw")) &&
           makeNode(dev + QStringLiteral("/hidraw0"), S_IFCHR, usbHid) &&
           // A tty on something that calls itself USB, outside the tree of devices.
           FakeSysfs(elsewhere).addUsbDevice(QStringLiteral("usb9")) &&
           sys.addCharacterDevice(ttyOutsideTheTree,
                                  QStringLiteral("../elsewhere/devices/usb9/tty"),
                                  QStringLiteral("class/tty")) &&
           makeNode(dev + QStringLiteral("/ttyFAKE"), S_IFCHR, ttyOutsideTheTree) &&
           // What is not a character device at all.
           makeNode(dev + QStringLiteral("/sda"), S_IFBLK, makedev(8, 0)) &&
           makeNode(dev + QStringLiteral("/fifo"), S_IFIFO) &&
           makeNode(dev + QStringLiteral("/file"), S_IFREG) &&
           // Symbolic links to a USB serial port and to a folder holding one.
           QFile::link(QStringLiteral("ttyUSB0"), dev + QStringLiteral("/serial-port")) &&
           QFile::link(QStringLiteral("usb"), dev + QStringLiteral("/by-id"));
}

void TestGrantPortAccess::decisions_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Verdict>("verdict");

    // "{dev}" stands for the test's device folder, "{root}" for the folder above it.
    QTest::newRow("USB serial adapter") << "{dev}/ttyUSB0" << Verdict::Granted;
    QTest::newRow("USB modem") << "{dev}/ttyACM0" << Verdict::Granted;
    QTest::newRow("port in a subfolder") << "{dev}/usb/ttyUSB1" << Verdict::Granted;
    QTest::newRow("relative path") << "ttyUSB0" << Verdict::RelativePath;
    QTest::newRow("relative path into the device folder") << "dev/ttyUSB0" << Verdict::RelativePath;
    QTest::newRow("empty path") << "" << Verdict::RelativePath;
    QTest::newRow("outside the device folder") << "/etc/passwd" << Verdict::OutsideDevices;
    QTest::newRow("folder named like the device folder")
        << "{root}/devx/ttyUSB0" << Verdict::OutsideDevices;
    QTest::newRow("dot-dot out and back in") << "{dev}/../dev/ttyUSB0" << Verdict::OutsideDevices;
    QTest::newRow("dot") << "{dev}/./ttyUSB0" << Verdict::OutsideDevices;
    QTest::newRow("double slash") << "{dev}//ttyUSB0" << Verdict::OutsideDevices;
    QTest::newRow("the device folder itself") << "{dev}" << Verdict::OutsideDevices;
    QTest::newRow("trailing slash") << "{dev}/ttyUSB0/" << Verdict::OutsideDevices;
    QTest::newRow("symbolic link to a USB serial port")
        << "{dev}/serial-port" << Verdict::SymbolicLink;
    QTest::newRow("through a linked folder") << "{dev}/by-id/ttyUSB1" << Verdict::SymbolicLink;
    QTest::newRow("missing") << "{dev}/ttyUSB9" << Verdict::NotFound;
    QTest::newRow("block device") << "{dev}/sda" << Verdict::NotCharacterDevice;
    QTest::newRow("fifo") << "{dev}/fifo" << Verdict::NotCharacterDevice;
    QTest::newRow("regular file") << "{dev}/file" << Verdict::NotCharacterDevice;
    QTest::newRow("folder") << "{dev}/usb" << Verdict::NotCharacterDevice;
    QTest::newRow("virtual console") << "{dev}/tty1" << Verdict::NotUsbSerialPort;
    QTest::newRow("built-in serial port") << "{dev}/ttyS0" << Verdict::NotUsbSerialPort;
    QTest::newRow("pseudo-terminal") << "{dev}/pts3" << Verdict::NotUsbSerialPort;
    QTest::newRow("USB device that is no tty") << "{dev}/hidraw0" << Verdict::NotUsbSerialPort;
    QTest::newRow("tty outside the device tree") << "{dev}/ttyFAKE" << Verdict::NotUsbSerialPort;
}

void TestGrantPortAccess::decisions() {
    QFETCH(QString, path);
    QFETCH(Verdict, verdict);
    path.replace(QStringLiteral("{dev}"), devices())
        .replace(QStringLiteral("{root}"), m_root->path());

    const Result result = grantPortAccess(QFile::encodeName(path).toStdString(), caller, roots());

    QCOMPARE(result.verdict, verdict);
    const bool granted = verdict == Verdict::Granted;
    QCOMPARE(result.reason.empty(), granted);
    QVERIFY(result.reason.find('\n') == std::string::npos);
    // Only the node granted has an ACL beyond its mode, and it names the caller, read and write.
    QCOMPARE(withExtendedAcl(m_root->path()), granted ? QStringList{path} : QStringList());
    if (granted)
        QCOMPARE(namedUserPermissions(path, caller), readWrite);
}

void TestGrantPortAccess::grantKeepsEveryOtherEntry() {
    const QString port = devices() + QStringLiteral("/ttyUSB0");
    QVERIFY(::chown(QFile::encodeName(port).constData(), 0, 20) == 0);
    QVERIFY(setAcl(port, "u::rw-,u:4242:r--,u:4343:r--,g::-w-,m::rw-,o::---"));

    QCOMPARE(grantPortAccess(QFile::encodeName(port).toStdString(), caller, roots()).verdict,
             Verdict::Granted);

    QCOMPARE(namedUserPermissions(port, caller), readWrite);
    QCOMPARE(namedUserPermissions(port, otherUser), ACL_READ);
    acl_t acl = acl_get_file(QFile::encodeName(port).constData(), ACL_TYPE_ACCESS);
    char *text = acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS);
    QCOMPARE(
        QString::fromLatin1(text),
        QStringLiteral("user::rw-,user:4242:rw-,user:4343:r--,group::-w-,mask::rw-,other::---"));
    acl_free(text);
    acl_free(acl);
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(port).constData(), &status), 0);
    QCOMPARE(status.st_uid, uid_t(0));
    QCOMPARE(status.st_gid, gid_t(20));
    QVERIFY(S_ISCHR(status.st_mode));
}

void TestGrantPortAccess::grantingTwiceKeepsOneEntry() {
    const std::string port =
        QFile::encodeName(devices() + QStringLiteral("/ttyACM0")).toStdString();
    QCOMPARE(grantPortAccess(port, caller, roots()).verdict, Verdict::Granted);
    QCOMPARE(grantPortAccess(port, caller, roots()).verdict, Verdict::Granted);

    acl_t acl = acl_get_file(port.c_str(), ACL_TYPE_ACCESS);
    int named = 0;
    acl_entry_t entry{};
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag{};
        acl_get_tag_type(entry, &tag);
        named += tag == ACL_USER;
    }
    acl_free(acl);
    QCOMPARE(named, 1);
}

void TestGrantPortAccess::callers_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<uint>("user");

    QTest::newRow("a user") << QByteArray("1000") << true << 1000u;
    QTest::newRow("root") << QByteArray("0") << true << 0u;
    QTest::newRow("largest user") << QByteArray("4294967294") << true << 4294967294u;
    QTest::newRow("no user, as the system calls mean it")
        << QByteArray("4294967295") << false << 0u;
    QTest::newRow("too large") << QByteArray("99999999999") << false << 0u;
    QTest::newRow("empty") << QByteArray("") << false << 0u;
    QTest::newRow("negative") << QByteArray("-1") << false << 0u;
    QTest::newRow("leading blank") << QByteArray(" 1000") << false << 0u;
    QTest::newRow("trailing text") << QByteArray("1000x") << false << 0u;
    QTest::newRow("a name") << QByteArray("nobody") << false << 0u;
}

void TestGrantPortAccess::callers() {
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QFETCH(uint, user);

    uid_t parsed = 77;
    const Result result = parseCaller(text.constData(), parsed);

    QCOMPARE(result.verdict, accepted ? Verdict::Granted : Verdict::NoCaller);
    QCOMPARE(parsed, accepted ? uid_t(user) : uid_t(77));
    uid_t none = 77;
    QCOMPARE(parseCaller(nullptr, none).verdict, Verdict::NoCaller);
}

void TestGrantPortAccess::installedHelper_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<int>("status");

    QTest::newRow("no argument") << QStringList() << "4242" << int(Verdict::WrongArguments);
    QTest::newRow("two arguments")
        << QStringList{"/dev/null", "/dev/null"} << "4242" << int(Verdict::WrongArguments);
    QTest::newRow("not run by pkexec")
        << QStringList{"/dev/null"} << QString() << int(Verdict::NoCaller);
    QTest::newRow("caller not a number")
        << QStringList{"/dev/null"} << "root" << int(Verdict::NoCaller);
    QTest::newRow("relative path")
        << QStringList{"ttyUSB0"} << "4242" << int(Verdict::RelativePath);
    QTest::newRow("outside /dev") << QStringList{"/etc/passwd"} << "4242"
                                  << int(Verdict::OutsideDevices);
    // The helper knows only /dev and /sys: a USB serial port's node elsewhere is outside.
    QTest::newRow("the test's own device folder")
        << QStringList{"{dev}/ttyUSB0"} << "4242" << int(Verdict::OutsideDevices);
    QTest::newRow("not a USB serial port")
        << QStringList{"/dev/null"} << "4242" << int(Verdict::NotUsbSerialPort);
}

// The helper as pkexec runs it: its exit status names the refusal, and one line on standard
// error says why.
void TestGrantPortAccess::installedHelper() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, caller);
    QFETCH(int, status);
    arguments.replaceInStrings(QStringLiteral("{dev}"), devices());

    QProcess helper;
    QProcessEnvironment environment;
    if (!caller.isNull())
        environment.insert(QStringLiteral("PKEXEC_UID"), caller);
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(GRANT_PORT_ACCESS_PROGRAM), arguments);
    QVERIFY(helper.waitForFinished(10000));

    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), status);
    const QByteArray error = helper.readAllStandardError();
    QVERIFY2(error.startsWith("pemora01-grant-port-access: ") && error.count('\n') == 1 &&
                 error.endsWith('\n'),
             error.constData());
    QCOMPARE(helper.readAllStandardOutput(), QByteArray());
    QVERIFY(acl_extended_file_nofollow("/dev/null") == 0);
    QCOMPARE(withExtendedAcl(m_root->path()), QStringList());
}

QTEST_GUILESS_MAIN(TestGrantPortAccess)
#include "tst_grantportaccess.moc"
