#include "aclentries.h"
#include "app/mainwindow.h"
#include "consolecapture.h"
#include "fakeports.h"
#include "fakesysfs.h"
#include "intelhex.h"
#include "mustrun.h"
#include "otheruser.h"
#include "payload/workdirectory.h"
#include "programfixture.h"
#include "reportfields.h"
#include "scriptfile.h"
#include "simdevice.h"
#include "stagehold.h"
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
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <acl/libacl.h>
#include <csignal>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace pemora;
using sim::SimDevice;
using test::copyForTheUser;
using test::firstFolderClosedToOthers;
using test::openToAll;

namespace {

// The user the program runs as: nobody, in no group that owns a serial port.
constexpr uid_t user = 65534;
constexpr gid_t userGroup = 65534;

// What the side run as root tells the side run as the user.
constexpr char portVariable[] = "PEMORA_TEST_PORT";
constexpr char pkexecVariable[] = "PEMORA_TEST_PKEXEC";
constexpr char helperVariable[] = "PEMORA_TEST_HELPER";
constexpr char expectedVariable[] = "PEMORA_TEST_EXPECTED";
constexpr char dialogVariable[] = "PEMORA_TEST_DIALOG";
constexpr char preloadVariable[] = "PEMORA_TEST_AVRDUDE_PRELOAD";
constexpr char firmwareVariable[] = "PEMORA_TEST_FIRMWARE_COPY";

// What stands in for pkexec.
enum class StandIn {
    Grants,
    Cancels,
    NoAgent,
    Missing,
    HelperRefuses,
    NotNeeded,
    // Shows the dialog (writes its pid into the user's home) until told it was dismissed.
    WaitsForTheDialog,
    // Must not be asked: the port belongs to group root, which the helper never grants.
    NotAsked,
};

// How the update ends, as the user's side expects it.
enum class Expected {
    Succeeds,
    // The write fails for want of the port, with the permission hint.
    PermissionDenied,
    // The port was granted, and the write failed for another reason.
    Fails,
    // The program is killed (SIGKILL) while avrdude writes.
    Killed,
    // The window closes while the authentication dialog is up.
    WindowClosed,
    // The write succeeds, and the window closes while the port is given back.
    ClosedWhileGivingBack,
};

// The user's side tells of the dialog through files in the user's home.
constexpr char dialogPidFile[] = "pkexec.pid";
constexpr char dialogAnsweredFile[] = "dialog-answered";

bool processGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool giveUserTheFolder(const QString &path) {
    return ::chown(QFile::encodeName(path).constData(), user, userGroup) == 0;
}

} // namespace

Q_DECLARE_METATYPE(StandIn)
Q_DECLARE_METATYPE(Expected)

// The whole update run by a user who may not open the device's port (not in its group), as a new
// Debian user is: the program asks through pkexec for access, and the write goes on whatever the
// answer; the access lasts for that write and is given back however the write ends. Root starts
// the simulated device and makes its port (makePort); the program runs as nobody (setpriv), in a
// copy of this test program started for updateAsTheUser.
class TestUnprivilegedUser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void updateAsAUserOutsideThePortsGroup_data();
    void updateAsAUserOutsideThePortsGroup();
    // The side run as the user; skips when not started by the test above.
    void updateAsTheUser();

private:
    bool makePort(const QString &port, const QString &terminal, const char *groupName);
    bool makeStandIn(StandIn standIn, const QString &folder, const QString &port,
                     const QString &home);
};

void TestUnprivilegedUser::updateAsAUserOutsideThePortsGroup_data() {
    QTest::addColumn<StandIn>("standIn");
    QTest::addColumn<sim::SimDevice::Mode>("device");
    QTest::addColumn<Expected>("expected");
    // The console's lines on the access; "%1" stands for the port, "%2" for the stand-in's path.
    QTest::addColumn<QStringList>("accessLines");

    using Mode = sim::SimDevice::Mode;
    const QString granted = QStringLiteral("DEBUG: Access to %1 was granted through pkexec for "
                                           "this write.");
    const QString givenBack = QStringLiteral("DEBUG: Access to %1 was given back.");
    QTest::newRow("pkexec grants")
        << StandIn::Grants << Mode::Normal << Expected::Succeeds << QStringList{granted, givenBack};
    QTest::newRow("pkexec grants, the write fails")
        << StandIn::Grants << Mode::Badsync << Expected::Fails << QStringList{granted, givenBack};
    QTest::newRow("pkexec grants, the window closed while the port is given back")
        << StandIn::Grants << Mode::Normal << Expected::ClosedWhileGivingBack
        << QStringList{granted, givenBack};
    QTest::newRow("pkexec grants, the program is killed mid-write")
        << StandIn::Grants << Mode::Normal << Expected::Killed << QStringList{granted};
    QTest::newRow("dialog dismissed")
        << StandIn::Cancels << Mode::Normal << Expected::PermissionDenied
        << QStringList{QStringLiteral(
               "DEBUG: Access to %1 was not granted: the authentication dialog was dismissed "
               "(pkexec: Error executing command as another user: Request dismissed). Writing "
               "without it.")};
    QTest::newRow("dialog up, then dismissed")
        << StandIn::WaitsForTheDialog << Mode::Normal << Expected::PermissionDenied
        << QStringList{QStringLiteral(
               "DEBUG: Access to %1 was not granted: the authentication dialog was dismissed "
               "(pkexec: Error executing command as another user: Request dismissed). Writing "
               "without it.")};
    QTest::newRow("window closed while the dialog is up")
        << StandIn::WaitsForTheDialog << Mode::Normal << Expected::WindowClosed << QStringList();
    QTest::newRow("no authentication agent")
        << StandIn::NoAgent << Mode::Normal << Expected::PermissionDenied
        << QStringList{QStringLiteral(
               "DEBUG: Access to %1 was not granted: no authentication agent answered or the "
               "authorization was refused (pkexec: Error executing command as another user: No "
               "authentication agent found. / This incident has been reported.). Writing without "
               "it.")};
    QTest::newRow("pkexec missing")
        << StandIn::Missing << Mode::Normal << Expected::PermissionDenied
        << QStringList{QStringLiteral("DEBUG: Access to %1 was not asked for: pkexec is not "
                                      "installed (%2). Writing without it.")};
    // The real helper, run by a pkexec that could not make it root: it knows /dev alone.
    QTest::newRow("helper refuses")
        << StandIn::HelperRefuses << Mode::Normal << Expected::PermissionDenied
        << QStringList{QStringLiteral(
               "DEBUG: Access to %1 was refused with status 5 (pemora01-grant-port-access: "
               "\"%1\" is not a plain path under /dev). Writing without it.")};
    QTest::newRow("port of group root: not asked for")
        << StandIn::NotAsked << Mode::Normal << Expected::PermissionDenied
        << QStringList{QStringLiteral(
               "DEBUG: Access to %1 was not asked for: it is not an ordinary serial port (a login "
               "terminal, kept for root, or closed by an administrator), which the helper never "
               "grants. Writing without it.")};
    QTest::newRow("port already usable")
        << StandIn::NotNeeded << Mode::Normal << Expected::Succeeds << QStringList();
}

// The port as udev makes a USB serial port's node: root's and dialout's, 0660, on a file system
// that keeps ACLs, which devpts does not. Its number is the simulated device's pseudo-terminal's,
// but a pseudo-terminal opens through devpts alone: avrdude's preloaded shim opens the terminal
// once the node's own permissions let avrdude open the node, so the terminal itself is open to
// all.
bool TestUnprivilegedUser::makePort(const QString &port, const QString &terminal,
                                    const char *groupName) {
    struct stat status {};
    const group *owner = ::getgrnam(groupName);
    return owner && ::stat(QFile::encodeName(terminal).constData(), &status) == 0 &&
           ::chmod(QFile::encodeName(terminal).constData(), 0666) == 0 &&
           QDir().mkpath(QFileInfo(port).path()) &&
           ::mknod(QFile::encodeName(port).constData(), S_IFCHR | 0660, status.st_rdev) == 0 &&
           ::chown(QFile::encodeName(port).constData(), 0, owner->gr_gid) == 0 &&
           ::chmod(QFile::encodeName(port).constData(), 0660) == 0;
}

bool TestUnprivilegedUser::makeStandIn(StandIn standIn, const QString &folder, const QString &port,
                                       const QString &home) {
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
        return script("printf 'Error executing command as another user: No authentication agent "
                      "found.\\n\\nThis incident has been reported.\\n' >&2\nexit 127\n");
    case StandIn::HelperRefuses:
        // As pkexec does, the helper gets a clean environment: nothing preloaded into it. pkexec
        // takes its own option.
        return script("shift\nexec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "
                      "PKEXEC_UID=$(id -u) \"$@\"\n");
    case StandIn::WaitsForTheDialog: {
        const QByteArray quotedHome = "'" + QFile::encodeName(home) + "'";
        return script("echo $$ >" + quotedHome + "/" + dialogPidFile + "\nwhile [ ! -e " +
                      quotedHome + "/" + dialogAnsweredFile +
                      " ]; do sleep 0.05; done\n"
                      "echo 'Error executing command as another user: Request dismissed' >&2\n"
                      "exit 126\n");
    }
    case StandIn::NotAsked:
        return script("echo 'asked for a port the helper never grants' >&2\nexit 1\n");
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
    QFETCH(sim::SimDevice::Mode, device);
    QFETCH(Expected, expected);
    QFETCH(QStringList, accessLines);
    if (::geteuid() != 0)
        PEMORA_SKIP_UNLESS_REQUIRED("running the program as another user needs root");
    // The user's side runs from copies in a scratch folder, which must be open to the user.
    if (const QString closed = firstFolderClosedToOthers(QDir::tempPath()); !closed.isEmpty())
        PEMORA_SKIP_UNLESS_REQUIRED(qPrintable(
            QStringLiteral("%1 is closed to other users, so the user cannot enter the temporary "
                           "folder")
                .arg(closed)));

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QVERIFY(openToAll(scratch.path()));
    const QString home = scratch.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home) && giveUserTheFolder(home));
    SimDevice simulated(device);
    QVERIFY2(simulated.start(), qPrintable(simulated.errorString()));
    const QString port = scratch.filePath(QStringLiteral("dev/ttyACM0"));
    QVERIFY(
        makePort(port, simulated.portPath(), standIn == StandIn::NotAsked ? "root" : "dialout"));
    QVERIFY(makeStandIn(standIn, scratch.path(), port, home));
    // What the port's ACL must be once the program has ended, however: as before it ran.
    const QString aclBefore = test::aclText(port);
    const QString pkexec = scratch.filePath(QStringLiteral("pkexec"));
    const QString firmwareCopy = home + QStringLiteral("/firmware.hex");

    // This test program, the fake libserialport, avrdude's shim and the helper, for the user.
    const QString files = scratch.filePath(QStringLiteral("files"));
    QVERIFY(QDir().mkpath(files) && openToAll(files));
    const QString userSide = copyForTheUser(QCoreApplication::applicationFilePath(), files);
    const QString fakeSerialPorts = copyForTheUser(FakePorts::libraryFile(), files);
    const QString helper = copyForTheUser(QStringLiteral(GRANT_PORT_ACCESS_PROGRAM), files);
    QStringList preloaded =
        simulated.avrdudeEnvironment().value(QStringLiteral("LD_PRELOAD")).split(u':');
    preloaded.first() = copyForTheUser(preloaded.first(), files);
    QVERIFY(!userSide.isEmpty() && !fakeSerialPorts.isEmpty() && !helper.isEmpty() &&
            !preloaded.first().isEmpty());

    QProcessEnvironment environment = test::environmentForTheUser(files);
    // The user's own, under the home folder, as for any user.
    environment.remove(QStringLiteral("XDG_STATE_HOME"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), home);
    environment.insert(QStringLiteral("PEMORA_TEST_FAKE_SERIALPORT_FILE"), fakeSerialPorts);
    environment.insert(QString::fromLatin1(portVariable), port);
    environment.insert(QString::fromLatin1(pkexecVariable), pkexec);
    environment.insert(QString::fromLatin1(helperVariable), helper);
    environment.insert(QString::fromLatin1(expectedVariable), QString::number(int(expected)));
    if (standIn == StandIn::WaitsForTheDialog)
        environment.insert(QString::fromLatin1(dialogVariable), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(preloadVariable), preloaded.join(u':'));
    environment.insert(QString::fromLatin1(firmwareVariable), firmwareCopy);
    environment.insert(QStringLiteral("PTYSHIM_PORT_NODE"), port);
    environment.insert(QStringLiteral("PTYSHIM_PORT_TERMINAL"), simulated.portPath());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=%1").arg(user),
                   QStringLiteral("--regid=%1").arg(userGroup), QStringLiteral("--clear-groups"),
                   QStringLiteral("--"), userSide, QStringLiteral("updateAsTheUser")});
    const auto [ended, output] = test::waitForTheUserSide(program, 120000);

    // The program's own account, whole, when it did not get through.
    const bool killed = expected == Expected::Killed;
    if (!ended || program.exitStatus() != (killed ? QProcess::CrashExit : QProcess::NormalExit) ||
        program.exitCode() != (killed ? SIGKILL : 0))
        qInfo().noquote() << output;
    QVERIFY(ended);
    QCOMPARE(program.exitStatus(), killed ? QProcess::CrashExit : QProcess::NormalExit);
    QCOMPARE(program.exitCode(), killed ? SIGKILL : 0);
    const QStringList lines = output.split(u'\n');
    const QStringList asked = lines.filter(QStringLiteral("DEBUG: Access to"));
    accessLines.replaceInStrings(QStringLiteral("%1"), port)
        .replaceInStrings(QStringLiteral("%2"), pkexec);
    if (asked != accessLines)
        qInfo().noquote() << output;
    QCOMPARE(asked, accessLines);
    // The grant lasts for the write alone: once it is over, or the program gone, the port's ACL
    // is what it was. A program killed leaves the helper to see its input close.
    QTRY_COMPARE_WITH_TIMEOUT(test::aclText(port), aclBefore, 10000);
    if (expected == Expected::Succeeds || expected == Expected::ClosedWhileGivingBack) {
        QFile hex(firmwareCopy);
        QVERIFY(hex.open(QIODevice::ReadOnly));
        QCOMPARE(simulated.flashImage(), sim::intelHexToImage(hex.readAll()));
        QVERIFY(simulated.waitForExit(10000));
    }
}

void TestUnprivilegedUser::updateAsTheUser() {
    const QString port = qEnvironmentVariable(portVariable);
    if (port.isEmpty())
        QSKIP("runs as another user, started by updateAsAUserOutsideThePortsGroup");
    const auto expected = Expected(qEnvironmentVariableIntValue(expectedVariable));
    QCOMPARE(::geteuid(), user);
    const QString home = qEnvironmentVariable("HOME");

    auto program = std::make_unique<ProgramFixture>();
    const bool closing = expected == Expected::ClosedWhileGivingBack;
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    if (closing)
        window = std::make_unique<MainWindow>();
    QVERIFY(program->start(std::move(window)));
    QVERIFY(QTest::qWaitForWindowExposed(&program->window()));
    WizardDriver &driver = program->driver();
    driver.flow().writer().portAccessPrograms() = {qEnvironmentVariable(pkexecVariable),
                                                   qEnvironmentVariable(helperVariable),
                                                   AuthenticationAgent::DesktopOnly};
    QProcessEnvironment avrdude;
    avrdude.insert(QStringLiteral("LD_PRELOAD"), qEnvironmentVariable(preloadVariable));
    driver.runToTheDetectedPort(port, avrdude);
    if (QTest::currentTestFailed())
        return;
    StageHold givingBack(FirmwareWriter::Stage::GivingBack);
    const auto releaseAnyway = qScopeGuard([&givingBack] { givingBack.release(); });
    if (closing)
        givingBack.holdWritesOf(driver.flow().writer());
    driver.press("nextButton");
    QTRY_COMPARE(driver.shownTitle(), QStringLiteral("書き込み中"));

    // A dialog stand-in says it is up by its pid; the page asks for the password meanwhile.
    QFile dialogPid(home + u'/' + QLatin1String(dialogPidFile));
    if (qEnvironmentVariableIsSet(dialogVariable)) {
        QTRY_VERIFY(dialogPid.exists() && dialogPid.size() > 0);
        QTRY_COMPARE(driver.state().writeMessage, test::authenticationDialogMessage);
        QVERIFY(!driver.button("backButton")->isEnabled());
    }
    switch (expected) {
    case Expected::WindowClosed: {
        QVERIFY(dialogPid.open(QIODevice::ReadOnly));
        const pid_t pkexec = pid_t(dialogPid.readAll().trimmed().toInt());
        // The window goes, and with it the wizard and the request: pkexec is ended, and the
        // write's last line comes once it has. (The capture's file goes in the temporary folder
        // that the program's end restores.)
        program.reset();
        const ConsoleCapture console;
        QTRY_VERIFY(processGone(pkexec));
        QTRY_VERIFY(console.lines().contains(
            QStringLiteral("DEBUG: Access to %1 was being asked for when the write was left: the "
                           "request was ended.")
                .arg(port)));
        return;
    }
    case Expected::Killed: {
        // At the moment avrdude begins to write, with the port granted.
        bool writing = false;
        QObject::connect(&driver.flow().writer(), &FirmwareWriter::progressed,
                         [&writing](const AvrdudeProgress &progress) {
                             writing = writing || progress.writingStarted;
                             if (writing)
                                 ::raise(SIGKILL);
                         });
        QTRY_VERIFY_WITH_TIMEOUT(writing, 60000);
        return;
    }
    case Expected::Succeeds:
        QTRY_VERIFY_WITH_TIMEOUT(driver.button("nextButton")->isEnabled(), 60000);
        QCOMPARE(driver.shownTitle(), QStringLiteral("書き込み完了"));
        QVERIFY(QFile::copy(workDirectory() + QStringLiteral("avrdude/Pemora01_V1200.hex"),
                            qEnvironmentVariable(firmwareVariable)));
        driver.press("nextButton");
        QTRY_COMPARE(driver.shownTitle(), QStringLiteral("完了"));
        return;
    case Expected::ClosedWhileGivingBack: {
        // No question: the program waits for the port to be back, files the verdict and ends
        // as the update did.
        QTRY_VERIFY_WITH_TIMEOUT(givingBack.held(), 60000);
        QVERIFY(!program->window().close());
        QVERIFY(!program->window().findChild<QMessageBox *>());
        givingBack.release();
        QTRY_VERIFY_WITH_TIMEOUT(program->exitStatus().has_value(), 10000);
        QCOMPARE(*program->exitStatus(), MainWindow::writtenStatus);
        const QDir reports(home + QStringLiteral("/.local/state/pemora01-updater"));
        QCOMPARE(reports.entryList(QDir::Files).size(), 1);
        QFile report(reports.filePath(reports.entryList(QDir::Files).first()));
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(test::reportFields(QString::fromUtf8(report.readAll())).value("Title"),
                 QStringLiteral("書き込み完了"));
        QVERIFY(QFile::copy(workDirectory() + QStringLiteral("avrdude/Pemora01_V1200.hex"),
                            qEnvironmentVariable(firmwareVariable)));
        return;
    }
    case Expected::PermissionDenied:
    case Expected::Fails:
        break;
    }
    if (qEnvironmentVariableIsSet(dialogVariable))
        QVERIFY(QFile(home + u'/' + QLatin1String(dialogAnsweredFile)).open(QIODevice::WriteOnly));
    QTRY_VERIFY_WITH_TIMEOUT(driver.button("backButton")->isEnabled(), 60000);
    QCOMPARE(driver.shownTitle(), QStringLiteral("書き込み失敗"));
    if (expected == Expected::Fails)
        return;
    QVERIFY(driver.flow().writer().log().contains(QStringLiteral("Permission denied")));
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(port).constData(), &status), 0);
    const QString group = QString::fromLocal8Bit(::getgrgid(status.st_gid)->gr_name);
    QCOMPARE(driver.state().writeHint, group == QStringLiteral("root")
                                           ? test::administratorPortPermissionHint
                                           : test::permissionHint(group));
}

QTEST_MAIN(TestUnprivilegedUser)
#include "tst_unprivilegeduser.moc"
