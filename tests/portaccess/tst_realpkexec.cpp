#include "aclentries.h"
#include "device/portaccessgrant.h"
#include "fakesysfs.h"
#include "mustrun.h"
#include "otheruser.h"
#include "portaccess/portrule.h"
#include "taskoutcome.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace pemora;
using portaccess::Verdict;

Q_DECLARE_METATYPE(pemora::PortAccessAnswer)

namespace {

// The user the program runs as inside the namespace.
constexpr uid_t user = 65534;
// Tells the copy started as the user where it runs.
constexpr char insideVariable[] = "PEMORA_TEST_IN_PRIVATE_POLKIT";
constexpr char helperVariable[] = "PEMORA_TEST_HELPER";

const dev_t ordinaryPort = makedev(188, 0);
// The port for which the rules ask for an administrator's password (in-private-polkit.sh).
const dev_t askedForPort = makedev(188, 1);
const dev_t loginTerminal = makedev(188, 3);
const dev_t portOnAnotherMount = makedev(188, 7);

const QString pkexec = QStringLiteral("/usr/bin/pkexec");

// Why the machine cannot run the test; empty when it can.
QString missingForTheTest() {
    if (::geteuid() != 0)
        return QStringLiteral("mounting and starting polkitd needs root");
    struct stat status {};
    if (::stat(QFile::encodeName(pkexec).constData(), &status) != 0 || status.st_uid != 0 ||
        (status.st_mode & S_ISUID) == 0)
        return QStringLiteral("%1 is missing or not setuid root (apt install pkexec)").arg(pkexec);
    if (!QFileInfo(QStringLiteral("/usr/lib/polkit-1/polkitd")).isExecutable() &&
        !QFileInfo(QStringLiteral("/usr/libexec/polkitd")).isExecutable())
        return QStringLiteral("polkitd is not installed (apt install polkitd)");
    for (const char *program : {"unshare", "setpriv", "dbus-daemon", "dbus-send", "mknod"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(program));
    if (const QString closed = test::firstFolderClosedToOthers(QDir::tempPath()); !closed.isEmpty())
        return QStringLiteral("%1 is closed to other users").arg(closed);
    return {};
}

bool makeNode(const QString &path, dev_t number, const char *groupName, mode_t mode) {
    const group *owner = ::getgrnam(groupName);
    const QByteArray name = QFile::encodeName(path);
    return owner && QDir().mkpath(QFileInfo(path).path()) &&
           ::mknod(name.constData(), S_IFCHR | mode, number) == 0 &&
           ::chown(name.constData(), 0, owner->gr_gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

} // namespace

// The grant with the real pkexec and the real polkitd: as root, in a private mount namespace with
// a system bus, polkitd and polkit rules of its own (in-private-polkit.sh), the program's own
// request, run as nobody, is granted an ordinary USB serial port and gives it back, and is
// refused what the helper refuses; pkexec's own refusal reaches the console whole.
class TestRealPkexec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void grantAndReturnThroughTheRealPkexec();
    // The sides run as the user inside the namespace; they skip when not started by the test
    // above.
    void asTheUser_data();
    void asTheUser();
    void promptNamesThePort_data();
    void promptNamesThePort();
    void limitsThroughPkexec_data();
    void limitsThroughPkexec();
};

void TestRealPkexec::grantAndReturnThroughTheRealPkexec() {
    if (const QString missing = missingForTheTest(); !missing.isEmpty())
        PEMORA_SKIP_UNLESS_REQUIRED(qPrintable(missing));
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QVERIFY(test::openToAll(scratch.path()));
    test::FakeSysfs sys(scratch.filePath(QStringLiteral("sys")));
    QVERIFY(sys.addUsbSerialPort(ordinaryPort, QStringLiteral("1-1"), QStringLiteral("ttyUSB0")));
    QVERIFY(sys.addUsbSerialPort(loginTerminal, QStringLiteral("1-2"), QStringLiteral("ttyUSB3")));
    QVERIFY(
        sys.addUsbSerialPort(portOnAnotherMount, QStringLiteral("1-3"), QStringLiteral("ttyUSB7")));
    QVERIFY(
        makeNode(scratch.filePath(QStringLiteral("dev/ttyUSB0")), ordinaryPort, "dialout", 0660));
    QVERIFY(makeNode(scratch.filePath(QStringLiteral("dev/ttyUSB3")), loginTerminal, "tty", 0620));
    QVERIFY(sys.addUsbSerialPort(askedForPort, QStringLiteral("1-4"), QStringLiteral("ttyUSB1")));
    QVERIFY(
        makeNode(scratch.filePath(QStringLiteral("dev/ttyUSB1")), askedForPort, "dialout", 0660));
    QVERIFY(makeNode(scratch.filePath(QStringLiteral("mounted/ttyUSB7")), portOnAnotherMount,
                     "dialout", 0660));
    const QString files = scratch.filePath(QStringLiteral("files"));
    QVERIFY(QDir().mkpath(files) && test::openToAll(files));
    const QString userSide = test::copyForTheUser(QCoreApplication::applicationFilePath(), files);
    // pkexec looks at the helper as the user before it asks: where the user can reach it, as
    // under /usr/libexec, and root's, as installed.
    const QString helper = test::copyForTheUser(QStringLiteral(GRANT_PORT_ACCESS_PROGRAM), files);
    QVERIFY(!userSide.isEmpty() && !helper.isEmpty());

    QProcessEnvironment environment = test::environmentForTheUser(files);
    environment.insert(QString::fromLatin1(insideVariable), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(helperVariable), helper);
    // What a desktop session may hold and pkexec refuses: the request must not pass it on.
    environment.insert(QStringLiteral("SHELL"), QStringLiteral("/nonexistent/shell"));
    environment.insert(QStringLiteral("XAUTHORITY"), QStringLiteral("/tmp/../nonexistent"));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
    QProcess namespaced;
    namespaced.setProcessEnvironment(environment);
    namespaced.setProcessChannelMode(QProcess::MergedChannels);
    namespaced.start(QStringLiteral("unshare"),
                     {QStringLiteral("-m"), QStringLiteral("--propagation"),
                      QStringLiteral("unchanged"), QStringLiteral(PRIVATE_POLKIT_SCRIPT),
                      scratch.path(), helper, QStringLiteral(POLICY_TEMPLATE),
                      QStringLiteral(PEMORA_APP_ID), userSide, QStringLiteral("asTheUser"),
                      QStringLiteral("promptNamesThePort"), QStringLiteral("limitsThroughPkexec")});
    const auto [ended, output] = test::waitForTheUserSide(namespaced, 90000);
    const bool allRan = output.contains(QStringLiteral(", 0 failed, 0 skipped"));
    if (!ended || namespaced.exitStatus() != QProcess::NormalExit || namespaced.exitCode() != 0 ||
        !allRan)
        qInfo().noquote() << output;
    QVERIFY(ended);
    QCOMPARE(namespaced.exitStatus(), QProcess::NormalExit);
    QCOMPARE(namespaced.exitCode(), 0);
    QVERIFY(allRan);
}

void TestRealPkexec::asTheUser_data() {
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QString>("port");
    QTest::addColumn<PortAccessAnswer>("answer");
    QTest::addColumn<int>("exitStatus");
    // What standard error says, whole; "%1" stands for the port.
    QTest::addColumn<QString>("message");

    const QString helper = qEnvironmentVariable(helperVariable);
    QTest::newRow("ordinary USB serial port")
        << helper << "/dev/ttyUSB0" << PortAccessAnswer::Granted << 0 << QString();
    QTest::newRow("login terminal")
        << helper << "/dev/ttyUSB3" << PortAccessAnswer::HelperRefused
        << int(Verdict::LoginTerminal)
        << "pemora01-grant-port-access: \"%1\" belongs to a user or to group tty: a login "
           "terminal, not a port to give away";
    QTest::newRow("on a file system mounted beneath /dev")
        << helper << "/dev/mounted/ttyUSB7" << PortAccessAnswer::HelperRefused
        << int(Verdict::OtherMount)
        << "pemora01-grant-port-access: \"%1\" lies on a file system mounted beneath /dev, not "
           "on its own";
    // A program no action of ours names falls under pkexec's own action, which the rules refuse
    // the user. pkexec's last line alone would not say why.
    QTest::newRow("a program that is not the helper")
        << "/bin/true"
        << "/dev/ttyUSB0" << PortAccessAnswer::NotAuthorized << 127
        << "Error executing command as another user: Not authorized\n"
           "This incident has been reported.";
}

void TestRealPkexec::asTheUser() {
    QFETCH(QString, helper);
    QFETCH(QString, port);
    QFETCH(PortAccessAnswer, answer);
    QFETCH(int, exitStatus);
    QFETCH(QString, message);
    if (!qEnvironmentVariableIsSet(insideVariable))
        QSKIP("runs as the user in the namespace that grantAndReturnThroughTheRealPkexec makes");
    QCOMPARE(::geteuid(), user);
    const QString aclBefore = test::aclText(port);
    QVERIFY(!aclBefore.isEmpty());

    PortAccessGrant grant({pkexec, helper, AuthenticationAgent::DesktopOnly});
    const test::TaskOutcome<PortAccessResult> asked = test::runToEnd(grant.ask(port));

    QCOMPARE(asked.error, QString());
    QCOMPARE(asked.value.message, message.replace(QStringLiteral("%1"), port));
    QCOMPARE(asked.value.answer, answer);
    QCOMPARE(asked.value.exitStatus, exitStatus);
    if (answer == PortAccessAnswer::Granted) {
        QCOMPARE(test::namedUserPermissions(port, user), ACL_READ | ACL_WRITE);
        const test::TaskOutcome<QString> returned =
            test::runToEnd(grant.giveBack(std::chrono::milliseconds(10000)));
        QCOMPARE(returned.value, QString());
    }
    QCOMPARE(test::aclText(port), aclBefore);
}

void TestRealPkexec::promptNamesThePort_data() {
    // Which text agent asks: pkexec's own, or polkit's pkttyagent for the process that runs pkexec.
    QTest::addColumn<bool>("pkexecsOwn");
    QTest::addColumn<QString>("locale");
    // The action's message as the agent shows it; "%1" stands for the helper.
    QTest::addColumn<QString>("message");

    QTest::newRow("English, pkexec's own agent")
        << true << "C.UTF-8"
        << "Authentication is required to let you use the USB serial port of the Pemora01 (%1 "
           "/dev/ttyUSB1) while the firmware is written";
    // pkexec clears its environment before its own agent registers, which then always asks in
    // English; an agent of the session's speaks the session's language.
    QTest::newRow("Japanese, pkttyagent")
        << false << "ja_JP.UTF-8"
        << QStringLiteral("ファームウェアの書き込み中にPemora01のUSBシリアルポート（%1 "
                          "/dev/ttyUSB1）を使用するには、認証が必要です");
}

// The administrator sees which port is granted: with a rule that asks for an administrator's
// password, a text agent on a pseudo-terminal (its controlling terminal) shows the action's
// message with the port in it. The request is then left unanswered, and nothing is granted.
void TestRealPkexec::promptNamesThePort() {
    QFETCH(bool, pkexecsOwn);
    QFETCH(QString, locale);
    QFETCH(QString, message);
    if (!qEnvironmentVariableIsSet(insideVariable))
        QSKIP("runs as the user in the namespace that grantAndReturnThroughTheRealPkexec makes");
    const QString helper = qEnvironmentVariable(helperVariable);
    const QString port = QStringLiteral("/dev/ttyUSB1");
    const QString aclBefore = test::aclText(port);
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY2(terminal >= 0, std::strerror(errno));
    const auto closeTerminal = qScopeGuard([terminal] { ::close(terminal); });
    QVERIFY(::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0);
    const QByteArray otherEnd(::ptsname(terminal));
    // In a session of its own, with the pseudo-terminal as its controlling terminal.
    const auto onTheTerminal = [otherEnd] {
        ::setsid();
        const int end = ::open(otherEnd.constData(), O_RDWR);
        ::ioctl(end, TIOCSCTTY, 0);
        for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(end, standard);
    };
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    environment.insert(QStringLiteral("LANG"), locale);

    QProcess agent;
    QProcess asking;
    asking.setProcessEnvironment(environment);
    if (pkexecsOwn) {
        asking.setChildProcessModifier(onTheTerminal);
        asking.start(pkexec, {helper, port});
    } else {
        int registered[2] = {-1, -1};
        QCOMPARE(::pipe2(registered, O_CLOEXEC), 0);
        agent.setProcessEnvironment(environment);
        agent.setChildProcessModifier([onTheTerminal, end = registered[1]] {
            onTheTerminal();
            ::dup2(end, 3);
            ::fcntl(3, F_SETFD, 0);
        });
        // pkexec asks for the process that runs it: this one.
        agent.start(QStringLiteral("pkttyagent"),
                    {QStringLiteral("--process"), QString::number(::getpid()),
                     QStringLiteral("--notify-fd"), QStringLiteral("3")});
        ::close(registered[1]);
        pollfd closed{registered[0], POLLIN, 0};
        const bool ready = ::poll(&closed, 1, 20000) == 1;
        ::close(registered[0]);
        QVERIFY2(ready, "pkttyagent has not registered");
        asking.start(pkexec, {QStringLiteral("--disable-internal-agent"), helper, port});
    }
    QVERIFY(asking.waitForStarted());
    const QString expected = message.arg(helper);
    QByteArray shown;
    const bool seen = QTest::qWaitFor(
        [&] {
            pollfd readable{terminal, POLLIN, 0};
            char chunk[4096];
            while (::poll(&readable, 1, 0) == 1 && (readable.revents & POLLIN) != 0) {
                const ssize_t count = ::read(terminal, chunk, sizeof chunk);
                if (count <= 0)
                    break;
                shown.append(chunk, count);
            }
            return QString::fromUtf8(shown).contains(expected) ||
                   asking.state() == QProcess::NotRunning;
        },
        30000);
    for (QProcess *started : {&asking, &agent})
        started->terminate();
    QVERIFY(asking.waitForFinished(10000));
    QVERIFY(agent.state() == QProcess::NotRunning || agent.waitForFinished(10000));

    QVERIFY2(seen && QString::fromUtf8(shown).contains(expected), shown.constData());
    QCOMPARE(test::aclText(port), aclBefore);
}

void TestRealPkexec::limitsThroughPkexec_data() {
    QTest::addColumn<int>("limit");

    QTest::newRow("no file size, output a file") << int(RLIMIT_FSIZE);
    QTest::newRow("one second of CPU, input flooded") << int(RLIMIT_CPU);
}

// Resource limits pass through pkexec: the user who asked for the grant lowers one and makes the
// helper meet it (a file as standard output for the "granted" line, a flood on its input). The
// helper survives it and gives back what it found.
void TestRealPkexec::limitsThroughPkexec() {
    QFETCH(int, limit);
    if (!qEnvironmentVariableIsSet(insideVariable))
        QSKIP("runs as the user in the namespace that grantAndReturnThroughTheRealPkexec makes");
    const QString helper = qEnvironmentVariable(helperVariable);
    const QString port = QStringLiteral("/dev/ttyUSB0");
    const QString aclBefore = test::aclText(port);
    QTemporaryDir files;
    QVERIFY(files.isValid());
    const QString output = files.filePath(QStringLiteral("output"));

    QProcess asking;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    asking.setProcessEnvironment(environment);
    // The limit that raises a signal (SIGXCPU, SIGXFSZ), which any user may lower.
    asking.setChildProcessModifier([limit] {
        rlimit lowered{};
        ::getrlimit(limit, &lowered);
        lowered.rlim_cur = limit == RLIMIT_CPU ? 1 : 0;
        ::setrlimit(limit, &lowered);
    });
    if (limit == RLIMIT_FSIZE)
        asking.setStandardOutputFile(output);
    asking.start(pkexec, {QStringLiteral("--disable-internal-agent"), helper, port});
    QVERIFY(asking.waitForStarted());
    if (limit == RLIMIT_FSIZE) {
        QTRY_COMPARE_WITH_TIMEOUT(test::namedUserPermissions(port, user), ACL_READ | ACL_WRITE,
                                  20000);
        const auto announced = [&output] {
            QFile file(output);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QTRY_COMPARE(announced(), QByteArray("granted\n"));
        asking.closeWriteChannel();
    } else {
        while (!asking.canReadLine() && asking.waitForReadyRead(20000)) {
        }
        QCOMPARE(asking.readLine(), QByteArray("granted\n"));
        QCOMPARE(test::namedUserPermissions(port, user), ACL_READ | ACL_WRITE);
        asking.write(QByteArray(4096, 'x'));
    }

    QVERIFY(asking.waitForFinished(20000));
    QCOMPARE(asking.exitStatus(), QProcess::NormalExit);
    QCOMPARE(asking.readAllStandardError(), QByteArray());
    QCOMPARE(asking.exitCode(), 0);
    QCOMPARE(test::aclText(port), aclBefore);
}

QTEST_GUILESS_MAIN(TestRealPkexec)
#include "tst_realpkexec.moc"
