#include "aclentries.h"
#include "fakeports.h"
#include "fakesysfs.h"
#include "intelhex.h"
#include "payload/workdirectory.h"
#include "programfixture.h"
#include "scriptfile.h"
#include "simdevice.h"
#include "wizard/wizardflow.h"
#include "wizarddriver.h"
#include "write/firmwarewriter.h"
#include "writingtexts.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <acl/libacl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace pemora;
using sim::SimDevice;

namespace {

// The user the program runs as: nobody, in no group that owns a serial port.
constexpr uid_t user = 65534;
constexpr gid_t userGroup = 65534;

// What the side run as root tells the side run as the user.
constexpr char portVariable[] = "PEMORA_TEST_PORT";
constexpr char pkexecVariable[] = "PEMORA_TEST_PKEXEC";
constexpr char helperVariable[] = "PEMORA_TEST_HELPER";
constexpr char succeedsVariable[] = "PEMORA_TEST_SUCCEEDS";
constexpr char preloadVariable[] = "PEMORA_TEST_AVRDUDE_PRELOAD";
constexpr char firmwareVariable[] = "PEMORA_TEST_FIRMWARE_COPY";

// What stands in for pkexec.
enum class StandIn { Grants, Cancels, NoAgent, Missing, HelperRefuses, NotNeeded };

// A copy in folder of one of the suite's files that the user's side runs or loads, readable by
// all; empty when it cannot be made. The build may lie where the user cannot enter (a checkout
// under /root, say), so the user's side uses copies alone.
QString copyForTheUser(const QString &file, const QString &folder) {
    const QString copy = folder + u'/' + QFileInfo(file).fileName();
    if (!QFile::copy(file, copy) ||
        !QFile::setPermissions(copy,
                               QFile::permissions(copy) | QFile::ReadGroup | QFile::ReadOther))
        return {};
    return copy;
}

// An option list ("offscreen:configfile=FILE", "suppressions=FILE:...") with the file that option
// names copied to folder: the program and the sanitizers read these files as the user.
QString withFileCopiedForTheUser(const QString &options, const QString &option,
                                 const QString &folder) {
    const qsizetype at = options.indexOf(option);
    if (at < 0)
        return options;
    const qsizetype start = at + option.size();
    const qsizetype end = options.indexOf(u':', start);
    const qsizetype length = end < 0 ? options.size() - start : end - start;
    return QString(options).replace(start, length,
                                    copyForTheUser(options.mid(start, length), folder));
}

// The first folder on the way to path that other users may not pass through; empty when none.
QString firstFolderClosedToOthers(const QString &path) {
    for (QString folder = path; !folder.isEmpty(); folder = QFileInfo(folder).path()) {
        struct stat status {};
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0 ||
            (status.st_mode & S_IXOTH) == 0)
            return folder;
        if (folder == QStringLiteral("/"))
            break;
    }
    return {};
}

bool giveUserTheFolder(const QString &path) {
    return ::chown(QFile::encodeName(path).constData(), user, userGroup) == 0;
}

bool openToAll(const QString &path) {
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
}

} // namespace

Q_DECLARE_METATYPE(StandIn)

// The whole update run by a user who may not open the device's port (not in its group), as a new
// Debian user is: the program asks through pkexec for access, and the write goes on whatever the
// answer. Root starts the simulated device and makes its port (makePort); the program runs as
// nobody (setpriv), in a copy of this test program started for updateAsTheUser.
class TestUnprivilegedUser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void updateAsAUserOutsideThePortsGroup_data();
    void updateAsAUserOutsideThePortsGroup();
    // The side run as the user; skips when not started by the test above.
    void updateAsTheUser();

private:
    bool makePort(const QString &port, const QString &terminal);
    bool makeStandIn(StandIn standIn, const QString &folder, const QString &port);
};

void TestUnprivilegedUser::updateAsAUserOutsideThePortsGroup_data() {
    QTest::addColumn<StandIn>("standIn");
    QTest::addColumn<bool>("succeeds");
    // The console's line on asking; "%1" stands for the port, "%2" for the stand-in's path.
    QTest::addColumn<QString>("accessLine");

    QTest::newRow("pkexec grants")
        << StandIn::Grants << true << "DEBUG: Access to %1 was granted through pkexec.";
    QTest::newRow("dialog dismissed")
        << StandIn::Cancels << false
        << "DEBUG: Access to %1 was not granted: the authentication dialog was dismissed. "
           "Writing without it.";
    QTest::newRow("no authentication agent")
        << StandIn::NoAgent << false
        << "DEBUG: Access to %1 was not granted: no authentication agent answered or the "
           "authorization was refused (pkexec: Error executing command as another user: No "
           "authentication agent found.). Writing without it.";
    QTest::newRow("pkexec missing")
        << StandIn::Missing << false
        << "DEBUG: Access to %1 was not asked for: pkexec is not installed (%2). Writing without "
           "it.";
    // The real helper, run by a pkexec that could not make it root: it knows /dev alone.
    QTest::newRow("helper refuses")
        << StandIn::HelperRefuses << false
        << "DEBUG: Access to %1 was refused with status 5 (pemora01-grant-port-access: \"%1\" is "
           "not a plain path under /dev). Writing without it.";
    QTest::newRow("port already usable") << StandIn::NotNeeded << true << QString();
}

// The port as udev makes a USB serial port's node: root's and dialout's, 0660, on a file system
// that keeps ACLs, which devpts does not. Its number is the simulated device's pseudo-terminal's,
// but a pseudo-terminal opens through devpts alone: avrdude's preloaded shim opens the terminal
// once the node's own permissions let avrdude open the node, so the terminal itself is open to
// all.
bool TestUnprivilegedUser::makePort(const QString &port, const QString &terminal) {
    struct stat status {};
    const group *dialout = ::getgrnam("dialout");
    return dialout && ::stat(QFile::encodeName(terminal).constData(), &status) == 0 &&
           ::chmod(QFile::encodeName(terminal).constData(), 0666) == 0 &&
           QDir().mkpath(QFileInfo(port).path()) &&
           ::mknod(QFile::encodeName(port).constData(), S_IFCHR | 0660, status.st_rdev) == 0 &&
           ::chown(QFile::encodeName(port).constData(), 0, dialout->gr_gid) == 0;
}

bool TestUnprivilegedUser::makeStandIn(StandIn standIn, const QString &folder,
                                       const QString &port) {
    const QString pkexec = folder + QStringLiteral("/pkexec");
    const auto script = [&](const QByteArray &body) {
        return test::writeScript(pkexec, body) && openToAll(pkexec);
    };
    switch (standIn) {
    case StandIn::Grants: {
        // setuid root, as pkexec is; beside it the device folder and the device tree in which
        // the port is a USB one.
        struct stat status {};
        return QFile::copy(QStringLiteral(GRANTING_PKEXEC), pkexec) &&
               ::chown(QFile::encodeName(pkexec).constData(), 0, 0) == 0 &&
               ::chmod(QFile::encodeName(pkexec).constData(), 04755) == 0 &&
               ::stat(QFile::encodeName(port).constData(), &status) == 0 &&
               test::FakeSysfs(folder + QStringLiteral("/sys"))
                   .addUsbSerialPort(status.st_rdev, QStringLiteral("1-1"),
                                     QStringLiteral("ttyACM0"));
    }
    case StandIn::Cancels:
        return script("echo 'Error executing command as another user: Request dismissed' >&2\n"
                      "exit 126\n");
    case StandIn::NoAgent:
        return script("echo 'Error executing command as another user: No authentication agent "
                      "found.' >&2\nexit 127\n");
    case StandIn::HelperRefuses:
        // As pkexec does, the helper gets a clean environment: nothing preloaded into it.
        return script("exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin PKEXEC_UID=$(id -u) "
                      "\"$@\"\n");
    case StandIn::Missing:
        return true;
    case StandIn::NotNeeded: {
        // Asking when the port is usable is a fault; the run then fails on the console's line.
        acl_t acl = acl_from_text("u::rw-,u:65534:rw-,g::rw-,m::rw-,o::---");
        const bool usable =
            acl && acl_set_file(QFile::encodeName(port).constData(), ACL_TYPE_ACCESS, acl) == 0;
        acl_free(acl);
        return usable && script("echo 'asked although the port is usable' >&2\nexit 1\n");
    }
    }
    return false;
}

void TestUnprivilegedUser::updateAsAUserOutsideThePortsGroup() {
    QFETCH(StandIn, standIn);
    QFETCH(bool, succeeds);
    QFETCH(QString, accessLine);
    if (::geteuid() != 0)
        QSKIP("running the program as another user needs root");
    // The user's side runs from copies in a scratch folder, which must be open to the user.
    if (const QString closed = firstFolderClosedToOthers(QDir::tempPath()); !closed.isEmpty())
        QSKIP(qPrintable(QStringLiteral("%1 is closed to other users, so the user cannot enter "
                                        "the temporary folder")
                             .arg(closed)));

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QVERIFY(openToAll(scratch.path()));
    const QString home = scratch.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home) && giveUserTheFolder(home));
    SimDevice device(SimDevice::Mode::Normal);
    QVERIFY2(device.start(), qPrintable(device.errorString()));
    const QString port = scratch.filePath(QStringLiteral("dev/ttyACM0"));
    QVERIFY(makePort(port, device.portPath()));
    QVERIFY(makeStandIn(standIn, scratch.path(), port));
    const QString pkexec = scratch.filePath(QStringLiteral("pkexec"));
    const QString firmwareCopy = home + QStringLiteral("/firmware.hex");

    // This test program, the fake libserialport, avrdude's shim and the helper, for the user.
    const QString files = scratch.filePath(QStringLiteral("files"));
    QVERIFY(QDir().mkpath(files) && openToAll(files));
    const QString userSide = copyForTheUser(QCoreApplication::applicationFilePath(), files);
    const QString fakeSerialPorts = copyForTheUser(FakePorts::libraryFile(), files);
    const QString helper = copyForTheUser(QStringLiteral(GRANT_PORT_ACCESS_PROGRAM), files);
    QStringList preloaded =
        device.avrdudeEnvironment().value(QStringLiteral("LD_PRELOAD")).split(u':');
    preloaded.first() = copyForTheUser(preloaded.first(), files);
    QVERIFY(!userSide.isEmpty() && !fakeSerialPorts.isEmpty() && !helper.isEmpty() &&
            !preloaded.first().isEmpty());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[variable, option] :
         {std::pair{"QT_QPA_PLATFORM", ":configfile="}, std::pair{"LSAN_OPTIONS", "suppressions="}})
        if (environment.contains(QString::fromLatin1(variable)))
            environment.insert(
                QString::fromLatin1(variable),
                withFileCopiedForTheUser(environment.value(QString::fromLatin1(variable)),
                                         QString::fromLatin1(option), files));
    environment.remove(QStringLiteral("LD_PRELOAD"));
    // The user's own, under the home folder, as for any user.
    environment.remove(QStringLiteral("XDG_STATE_HOME"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), home);
    environment.insert(QStringLiteral("PEMORA_TEST_FAKE_SERIALPORT_FILE"), fakeSerialPorts);
    environment.insert(QString::fromLatin1(portVariable), port);
    environment.insert(QString::fromLatin1(pkexecVariable), pkexec);
    environment.insert(QString::fromLatin1(helperVariable), helper);
    environment.insert(QString::fromLatin1(succeedsVariable), succeeds ? "1" : "0");
    environment.insert(QString::fromLatin1(preloadVariable), preloaded.join(u':'));
    environment.insert(QString::fromLatin1(firmwareVariable), firmwareCopy);
    environment.insert(QStringLiteral("PTYSHIM_PORT_NODE"), port);
    environment.insert(QStringLiteral("PTYSHIM_PORT_TERMINAL"), device.portPath());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=%1").arg(user),
                   QStringLiteral("--regid=%1").arg(userGroup), QStringLiteral("--clear-groups"),
                   QStringLiteral("--"), userSide, QStringLiteral("updateAsTheUser")});
    const bool ended =
        QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 120000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(program.readAll());

    // The program's own account, whole, when it did not get through.
    if (!ended || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        qInfo().noquote() << output;
    QVERIFY(ended);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QStringList lines = output.split(u'\n');
    const QStringList asked = lines.filter(QStringLiteral("DEBUG: Access to"));
    accessLine.replace(QStringLiteral("%1"), port).replace(QStringLiteral("%2"), pkexec);
    QCOMPARE(asked, accessLine.isEmpty() ? QStringList() : QStringList{accessLine});
    QCOMPARE(test::namedUserPermissions(port, user),
             standIn == StandIn::Grants || standIn == StandIn::NotNeeded ? ACL_READ | ACL_WRITE
                                                                         : -1);
    if (succeeds) {
        QFile hex(firmwareCopy);
        QVERIFY(hex.open(QIODevice::ReadOnly));
        QCOMPARE(device.flashImage(), sim::intelHexToImage(hex.readAll()));
        QVERIFY(device.waitForExit(10000));
    }
}

void TestUnprivilegedUser::updateAsTheUser() {
    const QString port = qEnvironmentVariable(portVariable);
    if (port.isEmpty())
        QSKIP("runs as another user, started by updateAsAUserOutsideThePortsGroup");
    const bool succeeds = qEnvironmentVariable(succeedsVariable) == QStringLiteral("1");
    QCOMPARE(::geteuid(), user);

    ProgramFixture program;
    QVERIFY(program.start(std::make_unique<QMainWindow>()));
    QVERIFY(QTest::qWaitForWindowExposed(&program.window()));
    WizardDriver &driver = program.driver();
    driver.flow().writer().portAccess().setPrograms(qEnvironmentVariable(pkexecVariable),
                                                    qEnvironmentVariable(helperVariable));
    QProcessEnvironment avrdude;
    avrdude.insert(QStringLiteral("LD_PRELOAD"), qEnvironmentVariable(preloadVariable));
    driver.runToTheDetectedPort(port, avrdude);
    if (QTest::currentTestFailed())
        return;
    driver.press("nextButton");
    QTRY_COMPARE(driver.shownTitle(), QStringLiteral("書き込み中"));

    if (!succeeds) {
        QTRY_VERIFY_WITH_TIMEOUT(driver.button("backButton")->isEnabled(), 60000);
        QCOMPARE(driver.shownTitle(), QStringLiteral("書き込み失敗"));
        QVERIFY(driver.flow().writer().log().contains(QStringLiteral("Permission denied")));
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(port).constData(), &status), 0);
        QCOMPARE(driver.state().writeHint, test::permissionHintForPortOf(QString::fromLocal8Bit(
                                               ::getgrgid(status.st_gid)->gr_name)));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(driver.button("nextButton")->isEnabled(), 60000);
    QCOMPARE(driver.shownTitle(), QStringLiteral("書き込み完了"));
    QVERIFY(QFile::copy(workDirectory() + QStringLiteral("avrdude/Pemora01_V1200.hex"),
                        qEnvironmentVariable(firmwareVariable)));
    driver.press("nextButton");
    QTRY_COMPARE(driver.shownTitle(), QStringLiteral("完了"));
}

QTEST_MAIN(TestUnprivilegedUser)
#include "tst_unprivilegeduser.moc"
