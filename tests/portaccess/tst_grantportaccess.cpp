#include "aclentries.h"
#include "fakesysfs.h"
#include "mustrun.h"
#include "portaccess/grantportaccess.h"

#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <acl/libacl.h>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <memory>
#include <sys/acl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace pemora::portaccess;
using pemora::test::aclText;
using pemora::test::FakeSysfs;
using pemora::test::namedUserPermissions;

// How the holder of a grant lets it go.
enum class Ending {
    InputClosed,
    // The program that asked is killed: the last writer of the helper's input is gone.
    ProgramKilled,
    Terminated,
    HungUp,
    // Ctrl-C and Ctrl-\ in a terminal, then the input closed.
    InterruptsIgnored,
    // Ctrl-Z and a background job's terminal use (SIGTSTP, SIGTTIN, SIGTTOU), then the input
    // closed: a stopped helper would never see it.
    JobControlIgnored,
    // An interval timer set before the start (SIGALRM), then the input closed.
    TimerIgnored,
    // Resource limits lowered before the start (one second of CPU, no file size) and standard
    // output a regular file, then the input closed.
    LimitsLowered,
    // The input flooded under a one-second CPU limit: the first byte ends the grant.
    InputFlooded,
    // The node is unplugged (its name removed) while the grant is held: the grant ends with it.
    NodeRemoved,
    // An administrator closes the port (chmod 0600): the grant ends.
    NodeClosed,
    // The input stays open past the bound the helper is given.
    BoundReached,
};

Q_DECLARE_METATYPE(pemora::portaccess::Verdict)
Q_DECLARE_METATYPE(Ending)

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
dev_t usbConsoleOfAUser = makedev(188, 2);
dev_t usbLoginTerminal = makedev(188, 3);
dev_t usbOfRoot = makedev(188, 4);
dev_t usbClosed = makedev(188, 5);
dev_t usbMaskClosed = makedev(188, 6);
dev_t usbOnAnotherMount = makedev(188, 7);
dev_t usbGroupReadsOnly = makedev(188, 8);
dev_t usbCallerShutOut = makedev(188, 10);
dev_t usbCallerNamed = makedev(188, 11);
// Opens like any device (it is /dev/null's number), so that a reopen shows whether access holds.
dev_t usbOpenable = makedev(1, 3);

// What a node's ownership and mode are.
struct Ownership {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0660;
};

gid_t groupNamed(const char *name) {
    const group *found = ::getgrnam(name);
    return found ? found->gr_gid : gid_t(-1);
}

// The permissions that the node's ACL gives user by a named entry; -1 when it names none.
bool setAcl(const QString &path, const char *text) {
    acl_t acl = acl_from_text(text);
    const bool set =
        acl && acl_set_file(QFile::encodeName(path).constData(), ACL_TYPE_ACCESS, acl) == 0;
    acl_free(acl);
    return set;
}

// Every entry below the folder (links left out) with its ACL and mode, as text.
QMap<QString, QString> aclsAndModes(const QString &folder) {
    QMap<QString, QString> found;
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISLNK(status.st_mode))
            found.insert(path, aclText(path) + QStringLiteral(" mode ") +
                                   QString::number(status.st_mode, 8));
    }
    return found;
}

// Lowers the limit that raises a signal (SIGXCPU, SIGXFSZ) rather than ending the process, which
// any user may do, before a start.
void lowerSoftLimit(int resource, rlim_t value) {
    rlimit limit{};
    ::getrlimit(resource, &limit);
    limit.rlim_cur = value;
    ::setrlimit(resource, &limit);
}

// The first line the process writes, once it has written it; empty when it ends first or has
// written none within 10 s.
QByteArray firstLine(QProcess &process) {
    while (!process.canReadLine() && process.waitForReadyRead(10000)) {
    }
    return process.readLine();
}

QByteArray wholeFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The error of opening path for reading and writing as the caller, with no group of root's and
// none of its capabilities; 0 when it opens. A child process does it, so that this one stays root.
int openErrorAsCaller(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(caller, caller, caller) != 0 ||
            ::setresuid(caller, caller, caller) != 0)
            ::_exit(255);
        const int opened = ::open(name.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ::_exit(opened >= 0 ? 0 : errno);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The port's standard input for a helper, as a pipe whose write end the test or a program
// holds: the child process modifier gives the helper the read end.
class InputPipe {
public:
    InputPipe() { m_made = ::pipe2(m_ends, O_CLOEXEC) == 0; }
    ~InputPipe() {
        closeReadEnd();
        closeWriteEnd();
    }
    InputPipe(const InputPipe &) = delete;
    InputPipe &operator=(const InputPipe &) = delete;

    bool made() const { return m_made; }
    int readEnd() const { return m_ends[0]; }
    int writeEnd() const { return m_ends[1]; }
    void closeReadEnd() { closeEnd(m_ends[0]); }
    void closeWriteEnd() { closeEnd(m_ends[1]); }

private:
    static void closeEnd(int &end) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }

    int m_ends[2] = {-1, -1};
    bool m_made = false;
};

} // namespace

// The helper's decisions on real device nodes made in a temporary folder, with a kernel device
// tree of the test's own; what it changes is read back with libacl.
class TestGrantPortAccess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void decisions_data();
    void decisions();
    void grantKeepsEveryOtherEntry();
    void grantNeverWidensTheMask();
    void secondGrantIsRefused();
    void changedWhileJudgedIsRefused();
    void withoutTheTtyGroupNothingIsGranted();
    void givingBackKeepsWhatOthersAdded();
    void givingBackKeepsWhatAnAdministratorClosed();
    void heldUntilTheEnd_data();
    void heldUntilTheEnd();
    void blockedOutputTakesTheGrantBack();
    void unpluggedNodeCannotBeReopened();
    void callers_data();
    void callers();
    void installedHelper_data();
    void installedHelper();
    void installedHelperHasNoLibrarySearchPath();
    void hardLimitIsRaisedOrRefused();

private:
    QString devices() const { return m_root->filePath(QStringLiteral("dev")); }
    QString sysfs() const { return m_root->filePath(QStringLiteral("sys")); }
    SystemRoots roots() const {
        return {QFile::encodeName(devices()).toStdString(),
                QFile::encodeName(sysfs()).toStdString()};
    }
    QString mountedFolder() const { return devices() + QStringLiteral("/mounted"); }
    // A node as udev leaves a USB serial port (root's, of group dialout, 0660) unless told
    // otherwise.
    bool makeNode(const QString &path, mode_t type, dev_t number = 0) {
        return makeNode(path, type, number, {0, m_dialout, 0660});
    }
    bool makeNode(const QString &path, mode_t type, dev_t number, const Ownership &ownership) {
        const QByteArray name = QFile::encodeName(path);
        return ::mknod(name.constData(), type | ownership.mode, number) == 0 &&
               ::chown(name.constData(), ownership.owner, ownership.group) == 0 &&
               ::chmod(name.constData(), ownership.mode) == 0;
    }
    bool makeTree();
    // USB serial ports that are no ordinary ones, and one on a file system mounted beneath the
    // device folder.
    bool makeUnordinaryPorts(FakeSysfs &sys);

    std::unique_ptr<QTemporaryDir> m_root;
    gid_t m_dialout = gid_t(-1);
    gid_t m_tty = gid_t(-1);
    bool m_mounted = false;
};

void TestGrantPortAccess::initTestCase() {
    if (::geteuid() != 0)
        PEMORA_SKIP_UNLESS_REQUIRED("making device nodes and changing their ACLs needs root");
    m_dialout = groupNamed("dialout");
    m_tty = groupNamed("tty");
    QVERIFY2(m_dialout != gid_t(-1) && m_tty != gid_t(-1),
             "the groups dialout and tty must exist, as on every Debian");
}

void TestGrantPortAccess::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(makeTree());
}

void TestGrantPortAccess::cleanup() {
    if (std::exchange(m_mounted, false))
        ::umount2(QFile::encodeName(mountedFolder()).constData(), MNT_DETACH);
    m_root.reset();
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
           QFile::link(QStringLiteral("usb"), dev + QStringLiteral("/by-id")) &&
           makeUnordinaryPorts(sys);
}

bool TestGrantPortAccess::makeUnordinaryPorts(FakeSysfs &sys) {
    const QString dev = devices();
    const auto usbPort = [&](dev_t number, const QString &node, const Ownership &ownership) {
        return sys.addUsbSerialPort(number, QStringLiteral("2-%1").arg(minor(number)),
                                    QStringLiteral("ttyUSB%1").arg(minor(number))) &&
               makeNode(dev + u'/' + node, S_IFCHR, number, ownership);
    };
    const QString mounted = mountedFolder();
    m_mounted = QDir().mkpath(mounted) && ::mount("tmpfs", QFile::encodeName(mounted).constData(),
                                                  "tmpfs", 0, "mode=0755") == 0;
    // A USB serial console after login: the user's, group tty, 0620; and one a user holds.
    return usbPort(usbConsoleOfAUser, QStringLiteral("ttyUSB2"), {otherUser, m_dialout, 0660}) &&
           usbPort(usbLoginTerminal, QStringLiteral("ttyUSB3"), {0, m_tty, 0620}) &&
           usbPort(usbOfRoot, QStringLiteral("ttyUSB4"), {0, 0, 0660}) &&
           usbPort(usbClosed, QStringLiteral("ttyUSB5"), {0, m_dialout, 0600}) &&
           // Someone's entry, masked by an administrator to reading only.
           usbPort(usbMaskClosed, QStringLiteral("ttyUSB6"), {0, m_dialout, 0660}) &&
           setAcl(dev + QStringLiteral("/ttyUSB6"), "u::rw-,u:4343:rw-,g::rw-,m::r--,o::---") &&
           // The mode's group bits are the mask, which another user's entry needs: the owning
           // group itself may only read.
           usbPort(usbGroupReadsOnly, QStringLiteral("ttyUSB8"), {0, m_dialout, 0660}) &&
           setAcl(dev + QStringLiteral("/ttyUSB8"), "u::rw-,u:4343:rw-,g::r--,m::rw-,o::---") &&
           // An administrator's entry for the caller, shutting it out or letting it in.
           usbPort(usbCallerShutOut, QStringLiteral("ttyUSB10"), {0, m_dialout, 0660}) &&
           setAcl(dev + QStringLiteral("/ttyUSB10"), "u::rw-,u:4242:---,g::rw-,m::rw-,o::---") &&
           usbPort(usbCallerNamed, QStringLiteral("ttyUSB11"), {0, m_dialout, 0660}) &&
           setAcl(dev + QStringLiteral("/ttyUSB11"), "u::rw-,u:4242:rw-,g::rw-,m::rw-,o::---") &&
           m_mounted &&
           usbPort(usbOnAnotherMount, QStringLiteral("mounted/ttyUSB7"), {0, m_dialout, 0660});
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
    // USB serial ports that are not ordinary ones: granting them would hand over someone's
    // session or undo an administrator's decision.
    QTest::newRow("USB tty owned by another user") << "{dev}/ttyUSB2" << Verdict::LoginTerminal;
    QTest::newRow("USB serial console of group tty, 0620")
        << "{dev}/ttyUSB3" << Verdict::LoginTerminal;
    QTest::newRow("group root") << "{dev}/ttyUSB4" << Verdict::KeptForRoot;
    QTest::newRow("0600") << "{dev}/ttyUSB5" << Verdict::ClosedByAdministrator;
    QTest::newRow("ACL whose mask lacks write")
        << "{dev}/ttyUSB6" << Verdict::ClosedByAdministrator;
    QTest::newRow("ACL whose owning group only reads, mask reads and writes")
        << "{dev}/ttyUSB8" << Verdict::ClosedByAdministrator;
    QTest::newRow("the caller shut out by an entry of its own")
        << "{dev}/ttyUSB10" << Verdict::OwnEntry;
    QTest::newRow("the caller let in by an entry of its own")
        << "{dev}/ttyUSB11" << Verdict::OwnEntry;
    QTest::newRow("on a tmpfs mounted in the device folder")
        << "{dev}/mounted/ttyUSB7" << Verdict::OtherMount;
}

void TestGrantPortAccess::decisions() {
    QFETCH(QString, path);
    QFETCH(Verdict, verdict);
    path.replace(QStringLiteral("{dev}"), devices())
        .replace(QStringLiteral("{root}"), m_root->path());
    const QMap<QString, QString> before = aclsAndModes(m_root->path());

    Grant grant;
    const Result result =
        grantPortAccess(QFile::encodeName(path).toStdString(), caller, roots(), grant);

    QCOMPARE(result.verdict, verdict);
    const bool granted = verdict == Verdict::Granted;
    QCOMPARE(result.reason.empty(), granted);
    QVERIFY(result.reason.find('\n') == std::string::npos);
    QCOMPARE(grant.held(), granted);
    // Nothing but the node granted changes, and that node names the caller, read and write, with
    // its mode (whose group bits are the mask) as it was: no mask is widened.
    QMap<QString, QString> after = aclsAndModes(m_root->path());
    QMap<QString, QString> expected = before;
    if (granted) {
        QCOMPARE(namedUserPermissions(path, caller), readWrite);
        QVERIFY(after.value(path).endsWith(before.value(path).section(u' ', -2)));
        after.remove(path);
        expected.remove(path);
    }
    QCOMPARE(after, expected);

    QCOMPARE(grant.giveBack().verdict, Verdict::Granted);
    QCOMPARE(aclsAndModes(m_root->path()), before);
}

void TestGrantPortAccess::grantKeepsEveryOtherEntry() {
    const QString port = devices() + QStringLiteral("/ttyUSB0");
    QVERIFY(::chown(QFile::encodeName(port).constData(), 0, 20) == 0);
    QVERIFY(setAcl(port, "u::rw-,u:4343:r--,g::rw-,m::rw-,o::---"));
    const QString before = aclText(port);

    Grant grant;
    QCOMPARE(grantPortAccess(QFile::encodeName(port).toStdString(), caller, roots(), grant).verdict,
             Verdict::Granted);

    QCOMPARE(namedUserPermissions(port, caller), readWrite);
    QCOMPARE(namedUserPermissions(port, otherUser), ACL_READ);
    acl_t acl = acl_get_file(QFile::encodeName(port).constData(), ACL_TYPE_ACCESS);
    char *text = acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS);
    QCOMPARE(
        QString::fromLatin1(text),
        QStringLiteral("user::rw-,user:4242:rw-,user:4343:r--,group::rw-,mask::rw-,other::---"));
    acl_free(text);
    acl_free(acl);
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(port).constData(), &status), 0);
    QCOMPARE(status.st_uid, uid_t(0));
    QCOMPARE(status.st_gid, gid_t(20));
    QVERIFY(S_ISCHR(status.st_mode));

    QCOMPARE(grant.giveBack().verdict, Verdict::Granted);
    QCOMPARE(aclText(port), before);
}

// A recomputed mask would give back the execute right that the mask takes from another user's
// entry; the grant leaves the mask as it is.
void TestGrantPortAccess::grantNeverWidensTheMask() {
    const QString port = devices() + QStringLiteral("/ttyUSB0");
    QVERIFY(setAcl(port, "u::rw-,u:4343:rwx,g::rw-,m::rw-,o::---"));

    Grant grant;
    QCOMPARE(grantPortAccess(QFile::encodeName(port).toStdString(), caller, roots(), grant).verdict,
             Verdict::Granted);

    QCOMPARE(aclText(port), QStringLiteral("user::rw-,user:4242:rw-,user:4343:rwx,group::rw-,"
                                           "mask::rw-,other::---"));
    QCOMPARE(grant.giveBack().verdict, Verdict::Granted);
    QCOMPARE(aclText(port),
             QStringLiteral("user::rw-,user:4343:rwx,group::rw-,mask::rw-,other::---"));
}

// A second grant finds the first's entry, which it cannot tell from an administrator's: it refuses,
// and the first gives back what it found.
void TestGrantPortAccess::secondGrantIsRefused() {
    const QString port = devices() + QStringLiteral("/ttyACM0");
    const std::string name = QFile::encodeName(port).toStdString();
    Grant first;
    Grant second;
    QCOMPARE(grantPortAccess(name, caller, roots(), first).verdict, Verdict::Granted);
    QCOMPARE(grantPortAccess(name, caller, roots(), second).verdict, Verdict::OwnEntry);

    QVERIFY(!second.held());
    QCOMPARE(aclText(port),
             QStringLiteral("user::rw-,user:4242:rw-,group::rw-,mask::rw-,other::---"));
    QCOMPARE(first.giveBack().verdict, Verdict::Granted);
    QCOMPARE(acl_extended_file(name.c_str()), 0);
}

// An administrator's chmod between the judgement and the change: the helper reads the node again
// right before setting its ACL and refuses a node that changed. A loop of chmods between two
// grantable modes races the grants until one is refused; each grant that wins is given back.
void TestGrantPortAccess::changedWhileJudgedIsRefused() {
    const QString port = devices() + QStringLiteral("/ttyUSB0");
    const std::string name = QFile::encodeName(port).toStdString();
    QProcess administrator;
    administrator.start(QStringLiteral("sh"),
                        {QStringLiteral("-c"),
                         QStringLiteral("while :; do chmod 0670 \"$0\"; chmod 0660 \"$0\"; done"),
                         port});
    QVERIFY(administrator.waitForStarted());
    const auto stop = qScopeGuard([&administrator] {
        administrator.kill();
        administrator.waitForFinished();
    });
    Verdict verdict = Verdict::Granted;
    for (int attempt = 0; attempt < 5000 && verdict == Verdict::Granted; ++attempt) {
        Grant grant;
        verdict = grantPortAccess(name, caller, roots(), grant).verdict;
        QCOMPARE(grant.giveBack().verdict, Verdict::Granted);
    }
    QCOMPARE(verdict, Verdict::ChangedMeanwhile);
    QCOMPARE(namedUserPermissions(port, caller), -1);
}

// Where the tty group cannot be looked up, a login terminal cannot be told from a serial port:
// the helper, with an /etc/group of its own that lacks it, grants nothing.
void TestGrantPortAccess::withoutTheTtyGroupNothingIsGranted() {
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        PEMORA_SKIP_UNLESS_REQUIRED("unshare (util-linux) is not installed");
    QFile groups(QStringLiteral("/etc/group"));
    QVERIFY(groups.open(QIODevice::ReadOnly));
    QByteArray withoutTty;
    for (const QByteArray &line : groups.readAll().split('\n'))
        if (!line.startsWith("tty:") && !line.isEmpty())
            withoutTty += line + '\n';
    QFile copy(m_root->filePath(QStringLiteral("group")));
    QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(withoutTty) == withoutTty.size());
    copy.close();
    const QString port = devices() + QStringLiteral("/ttyUSB0");
    const QString before = aclText(port);

    QProcess helper;
    helper.start(QStringLiteral("unshare"),
                 {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                  QStringLiteral("sh"), QStringLiteral("-c"),
                  QStringLiteral("mount --bind \"$0\" /etc/group && exec \"$@\""), copy.fileName(),
                  QStringLiteral(HOLD_PORT_ACCESS_PROGRAM), devices(), sysfs(),
                  QString::number(caller), port});
    QVERIFY(helper.waitForFinished(10000));

    QCOMPARE(helper.readAllStandardError(),
             QByteArray("hold-port-access: the group tty cannot be looked up, so no port can be "
                        "told from a login terminal\n"));
    QCOMPARE(helper.exitCode(), int(Verdict::NoTerminalGroup));
    QCOMPARE(aclText(port), before);
}

// Entries that someone else added while the grant was held stay, and so does the mask they need.
void TestGrantPortAccess::givingBackKeepsWhatOthersAdded() {
    const QString port = devices() + QStringLiteral("/ttyUSB0");
    Grant grant;
    QCOMPARE(grantPortAccess(QFile::encodeName(port).toStdString(), caller, roots(), grant).verdict,
             Verdict::Granted);
    QVERIFY(setAcl(port, "u::rw-,u:4242:rw-,u:4343:r--,g::rw-,m::rw-,o::---"));

    QCOMPARE(grant.giveBack().verdict, Verdict::Granted);

    QCOMPARE(aclText(port),
             QStringLiteral("user::rw-,user:4343:r--,group::rw-,mask::rw-,other::---"));
    QVERIFY(!grant.held());
    QCOMPARE(grant.giveBack().verdict, Verdict::Granted);
}

// An administrator who closes the port (chmod 0600) while it is granted narrows the mask; the
// port given back stays closed to its group.
void TestGrantPortAccess::givingBackKeepsWhatAnAdministratorClosed() {
    const QString port = devices() + QStringLiteral("/ttyUSB0");
    const QByteArray name = QFile::encodeName(port);
    Grant grant;
    QCOMPARE(grantPortAccess(name.toStdString(), caller, roots(), grant).verdict, Verdict::Granted);
    QCOMPARE(::chmod(name.constData(), 0600), 0);

    QCOMPARE(grant.giveBack().verdict, Verdict::Granted);

    QCOMPARE(aclText(port), QStringLiteral("user::rw-,group::---,other::---"));
    struct stat status {};
    QCOMPARE(::stat(name.constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0600));
}

void TestGrantPortAccess::heldUntilTheEnd_data() {
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("acl");
    // What the helper says on standard error once it has ended, after its name.
    QTest::addColumn<QByteArray>("said");

    const QString minimal;
    const QString others = QStringLiteral("u::rw-,u:4343:r--,g::rw-,m::rw-,o::---");
    const QByteArray nothing;
    const QByteArray nodeChanged("the port was unplugged, or its owner, group or mode changed: "
                                 "the grant was taken back");
    QTest::newRow("input closed") << Ending::InputClosed << minimal << nothing;
    QTest::newRow("input closed, entries of others") << Ending::InputClosed << others << nothing;
    QTest::newRow("program killed") << Ending::ProgramKilled << minimal << nothing;
    QTest::newRow("SIGTERM") << Ending::Terminated << minimal << nothing;
    QTest::newRow("SIGHUP") << Ending::HungUp << others << nothing;
    QTest::newRow("SIGINT and SIGQUIT ignored") << Ending::InterruptsIgnored << minimal << nothing;
    QTest::newRow("Ctrl-Z ignored") << Ending::JobControlIgnored << minimal << nothing;
    QTest::newRow("interval timer ignored") << Ending::TimerIgnored << minimal << nothing;
    QTest::newRow("CPU and file size limits, output a file")
        << Ending::LimitsLowered << minimal << nothing;
    QTest::newRow("input flooded under a CPU limit") << Ending::InputFlooded << others << nothing;
    QTest::newRow("node removed mid-write") << Ending::NodeRemoved << others << nodeChanged;
    QTest::newRow("node closed by an administrator")
        << Ending::NodeClosed << minimal << nodeChanged;
    QTest::newRow("bound reached")
        << Ending::BoundReached << others
        << QByteArray("the grant has lasted its longest, 1 s, and was taken back; a write under "
                      "way goes on");
}

// The helper's whole life on a port: it grants, says so, holds the grant while its input stays
// open and its caller does whatever an ordinary user can (signals from a terminal, timers and
// limits set before the start, a flood on its input), and gives back exactly what it found once
// the input ends, it is asked to stop, the node goes or changes, or the bound is reached, through
// the node it holds, whatever became of the node's name. The node is read back through a
// descriptor of the test's own.
void TestGrantPortAccess::heldUntilTheEnd() {
    QFETCH(Ending, ending);
    QFETCH(QString, acl);
    QFETCH(QByteArray, said);
    const QString port = devices() + QStringLiteral("/ttyUSB0");
    if (!acl.isEmpty())
        QVERIFY(setAcl(port, acl.toLatin1().constData()));
    const int kept = ::open(QFile::encodeName(port).constData(), O_PATH | O_CLOEXEC);
    QVERIFY(kept >= 0);
    const auto closeKept = qScopeGuard([kept] { ::close(kept); });
    const QString node = QStringLiteral("/proc/self/fd/%1").arg(kept);
    const QString before = aclText(node);

    InputPipe input;
    QVERIFY(input.made());
    // The program that asked: it holds the write end of the helper's input.
    QProcess program;
    if (ending == Ending::ProgramKilled) {
        program.setChildProcessModifier([end = input.writeEnd()] { ::dup2(end, 3); });
        program.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(program.waitForStarted());
        input.closeWriteEnd();
    }
    QProcess helper;
    helper.setChildProcessModifier([end = input.readEnd(), ending] {
        ::dup2(end, STDIN_FILENO);
        if (ending == Ending::TimerIgnored) {
            // Late enough that the helper has reached main() even under the sanitizers: before
            // that, the timer ends a helper that has granted nothing.
            const itimerval soon{{0, 0}, {2, 0}};
            ::setitimer(ITIMER_REAL, &soon, nullptr);
        }
        if (ending == Ending::LimitsLowered || ending == Ending::InputFlooded)
            lowerSoftLimit(RLIMIT_CPU, 1);
        if (ending == Ending::LimitsLowered)
            lowerSoftLimit(RLIMIT_FSIZE, 0);
    });
    const QString output = m_root->filePath(QStringLiteral("output"));
    if (ending == Ending::LimitsLowered)
        helper.setStandardOutputFile(output);
    QStringList arguments{devices(), sysfs(), QString::number(caller), port};
    if (ending == Ending::BoundReached)
        arguments.append(QStringLiteral("1"));
    helper.start(QStringLiteral(HOLD_PORT_ACCESS_PROGRAM), arguments);
    QVERIFY(helper.waitForStarted());
    input.closeReadEnd();
    const pid_t pid = pid_t(helper.processId());
    if (ending == Ending::LimitsLowered) {
        QTRY_COMPARE_WITH_TIMEOUT(namedUserPermissions(node, caller), readWrite, 10000);
        QTRY_COMPARE(wholeFile(output), QByteArray("granted\n"));
    } else {
        QCOMPARE(firstLine(helper), QByteArray("granted\n"));
    }
    QCOMPARE(namedUserPermissions(node, caller), readWrite);
    // Out of its caller's session, where no terminal of the caller's reaches it.
    QCOMPARE(::getsid(pid), pid);

    switch (ending) {
    case Ending::InputClosed:
    case Ending::BoundReached:
        break;
    case Ending::ProgramKilled:
        program.kill();
        QVERIFY(program.waitForFinished());
        break;
    case Ending::Terminated:
        QCOMPARE(::kill(pid, SIGTERM), 0);
        break;
    case Ending::HungUp:
        QCOMPARE(::kill(pid, SIGHUP), 0);
        break;
    case Ending::InterruptsIgnored:
    case Ending::JobControlIgnored:
        for (const int signal : ending == Ending::InterruptsIgnored
                                    ? std::vector{SIGINT, SIGQUIT}
                                    : std::vector{SIGTSTP, SIGTTIN, SIGTTOU})
            QCOMPARE(::kill(pid, signal), 0);
        [[fallthrough]];
    case Ending::TimerIgnored:
        // Still there, and still granted, a while later (past the timer).
        QVERIFY(!helper.waitForFinished(ending == Ending::TimerIgnored ? 2500 : 500));
        QCOMPARE(namedUserPermissions(node, caller), readWrite);
        break;
    case Ending::LimitsLowered: {
        const QByteArray limits = wholeFile(QStringLiteral("/proc/%1/limits").arg(pid));
        for (const char *limit : {"Max cpu time", "Max file size"})
            QVERIFY2(QRegularExpression(
                         QStringLiteral("%1 +unlimited +unlimited").arg(QString::fromLatin1(limit)))
                         .match(QString::fromLatin1(limits))
                         .hasMatch(),
                     limits.constData());
        break;
    }
    case Ending::InputFlooded: {
        const QByteArray flood(4096, 'x');
        QCOMPARE(::write(input.writeEnd(), flood.constData(), flood.size()), ssize_t(flood.size()));
        break;
    }
    case Ending::NodeRemoved:
        QVERIFY(QFile::remove(port));
        break;
    case Ending::NodeClosed:
        QCOMPARE(::chmod(QFile::encodeName(port).constData(), 0600), 0);
        break;
    }
    // The node's and the bound's endings come without the input closing.
    if (said.isEmpty())
        input.closeWriteEnd();

    QVERIFY(helper.waitForFinished(10000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.readAllStandardError(),
             said.isEmpty() ? said : QByteArray("hold-port-access: ") + said + '\n');
    QCOMPARE(helper.exitCode(), 0);
    if (ending == Ending::NodeClosed)
        QCOMPARE(aclText(node), QStringLiteral("user::rw-,group::---,other::---"));
    else
        QCOMPARE(aclText(node), before);
}

// Standard output a full pipe that nobody reads: the "granted" line cannot be written, the helper
// does not wait for it, and takes the grant back at once.
void TestGrantPortAccess::blockedOutputTakesTheGrantBack() {
    const QString port = devices() + QStringLiteral("/ttyUSB0");
    const QString before = aclText(port);
    InputPipe output;
    QVERIFY(output.made());
    QCOMPARE(::fcntl(output.writeEnd(), F_SETFL, O_NONBLOCK), 0);
    const QByteArray chunk(4096, 'x');
    while (::write(output.writeEnd(), chunk.constData(), chunk.size()) > 0) {
    }
    QCOMPARE(errno, EAGAIN);
    // Blocking again, as the caller would leave it: the helper must not inherit the remedy.
    QCOMPARE(::fcntl(output.writeEnd(), F_SETFL, 0), 0);
    InputPipe input;
    QVERIFY(input.made());

    QProcess helper;
    helper.setChildProcessModifier([in = input.readEnd(), out = output.writeEnd()] {
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
    });
    helper.start(QStringLiteral(HOLD_PORT_ACCESS_PROGRAM),
                 {devices(), sysfs(), QString::number(caller), port});
    QVERIFY(helper.waitForStarted());
    input.closeReadEnd();

    QVERIFY(helper.waitForFinished(10000));
    QCOMPARE(helper.readAllStandardError(),
             QByteArray("hold-port-access: the grant could not be announced on standard output "
                        "and was taken back\n"));
    QCOMPARE(helper.exitCode(), int(Verdict::NotAnnounced));
    QCOMPARE(aclText(port), before);
}

// A process of the user's takes an O_PATH descriptor of the port while it is granted (which needs
// no permission), the port is unplugged, and its number goes to a console of group tty: the
// descriptor, reopened through /proc, reaches nothing, since the grant ended with the node.
void TestGrantPortAccess::unpluggedNodeCannotBeReopened() {
    FakeSysfs sys(sysfs());
    QVERIFY(sys.addUsbSerialPort(usbOpenable, QStringLiteral("3-1"), QStringLiteral("ttyUSB12")));
    const QString port = devices() + QStringLiteral("/ttyUSB12");
    QVERIFY(makeNode(port, S_IFCHR, usbOpenable));
    InputPipe input;
    QVERIFY(input.made());
    QProcess helper;
    helper.setChildProcessModifier([end = input.readEnd()] { ::dup2(end, STDIN_FILENO); });
    helper.start(QStringLiteral(HOLD_PORT_ACCESS_PROGRAM),
                 {devices(), sysfs(), QString::number(caller), port});
    QVERIFY(helper.waitForStarted());
    input.closeReadEnd();
    QCOMPARE(firstLine(helper), QByteArray("granted\n"));
    const int kept = ::open(QFile::encodeName(port).constData(), O_PATH | O_CLOEXEC);
    QVERIFY(kept >= 0);
    const auto closeKept = qScopeGuard([kept] { ::close(kept); });
    const QString reopened = QStringLiteral("/proc/self/fd/%1").arg(kept);
    // Granted, the descriptor reopens the port: what the test would catch.
    QCOMPARE(openErrorAsCaller(reopened), 0);

    QVERIFY(QFile::remove(port));
    QVERIFY(helper.waitForFinished(10000));
    QVERIFY(
        makeNode(devices() + QStringLiteral("/console"), S_IFCHR, usbOpenable, {0, m_tty, 0620}));

    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(openErrorAsCaller(reopened), EACCES);
    QCOMPARE(namedUserPermissions(reopened, caller), -1);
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
    const QMap<QString, QString> before = aclsAndModes(m_root->path());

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
    QCOMPARE(aclsAndModes(m_root->path()), before);
}

// A search path in a program run as root lets whoever writes to one of its folders (or, for an
// empty entry, to the working directory) run code as root.
void TestGrantPortAccess::installedHelperHasNoLibrarySearchPath() {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"),
                  {QStringLiteral("-d"), QStringLiteral(GRANT_PORT_ACCESS_PROGRAM)});
    if (!readelf.waitForStarted())
        PEMORA_SKIP_UNLESS_REQUIRED("readelf (binutils) is not installed");
    QVERIFY(readelf.waitForFinished(10000));
    const QString dynamic = QString::fromLocal8Bit(readelf.readAllStandardOutput());
    QVERIFY2(dynamic.contains(QStringLiteral("(NEEDED)")), qPrintable(dynamic));
    QVERIFY2(!dynamic.contains(QStringLiteral("RUNPATH")) &&
                 !dynamic.contains(QStringLiteral("RPATH")),
             qPrintable(dynamic));
}

// A hard limit lowered before pkexec (one second of CPU, whose end is SIGKILL) is raised by a root
// that may raise limits; where root may not (a container without CAP_SYS_RESOURCE), the helper
// refuses before it looks at the port rather than grant what a limit can end.
void TestGrantPortAccess::hardLimitIsRaisedOrRefused() {
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QByteArray text = status.readAll();
    const qsizetype at = text.indexOf("CapEff:\t");
    QVERIFY(at >= 0);
    const quint64 effective = text.mid(at + 8, 16).toULongLong(nullptr, 16);
    const bool mayRaiseLimits = (effective >> CAP_SYS_RESOURCE) & 1;

    QProcess helper;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PKEXEC_UID"), QStringLiteral("4242"));
    helper.setProcessEnvironment(environment);
    helper.setChildProcessModifier([] {
        const rlimit oneSecond{1, 1};
        ::setrlimit(RLIMIT_CPU, &oneSecond);
    });
    helper.start(QStringLiteral(GRANT_PORT_ACCESS_PROGRAM), {QStringLiteral("/dev/null")});
    QVERIFY(helper.waitForFinished(10000));

    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(),
             int(mayRaiseLimits ? Verdict::NotUsbSerialPort : Verdict::NotGuarded));
}

QTEST_GUILESS_MAIN(TestGrantPortAccess)
#include "tst_grantportaccess.moc"
