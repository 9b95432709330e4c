#include "device/portaccessgrant.h"
#include "environmentoverride.h"
#include "mustrun.h"
#include "scriptfile.h"
#include "taskoutcome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <grp.h>
#include <memory>
#include <optional>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

using namespace pemora;
using test::runToEnd;

Q_DECLARE_METATYPE(pemora::PortPermission)
Q_DECLARE_METATYPE(pemora::PortAccessAnswer)

namespace {

// The user and group the permission checks run as, by effective ids, when the test runs as root.
constexpr uid_t otherUser = 65534;
constexpr gid_t otherGroup = 65534;

// Acts as the other user, in no group of root's, while it lives; root again when it goes.
class ActingAsOtherUser {
public:
    ActingAsOtherUser() : m_groups(::getgroups(0, nullptr)) {
        m_groups.resize(::getgroups(int(m_groups.size()), m_groups.data()));
        m_acting =
            ::setgroups(0, nullptr) == 0 && ::setegid(otherGroup) == 0 && ::seteuid(otherUser) == 0;
    }
    ~ActingAsOtherUser() {
        if (::seteuid(0) != 0 || ::setegid(0) != 0 ||
            ::setgroups(m_groups.size(), m_groups.data()) != 0)
            qFatal("could not become root again");
    }
    ActingAsOtherUser(const ActingAsOtherUser &) = delete;
    ActingAsOtherUser &operator=(const ActingAsOtherUser &) = delete;

    bool acting() const { return m_acting; }

private:
    std::vector<gid_t> m_groups;
    bool m_acting = false;
};

// A path pkexec stand-ins receive as the helper; never run.
const QString helper = QStringLiteral("/usr/libexec/pemora01-updater/pemora01-grant-port-access");
const QString port = QStringLiteral("/dev/ttyUSB0");

PortAccessPrograms programsWith(const QString &pkexec,
                                AuthenticationAgent agent = AuthenticationAgent::DesktopOnly) {
    return {pkexec, helper, agent};
}

// Asks in a coroutine of its own and keeps the answer, so that the test can act while the
// dialog is up.
QCoro::Task<> askInto(std::shared_ptr<PortAccessGrant> grant, QString port,
                      std::optional<PortAccessResult> &answer) {
    answer = co_await grant->ask(std::move(port));
}

bool processGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

// Whether the port is usable or may be granted, judged without opening it, and how asking
// through pkexec goes, how long the access lasts and how it ends, with stand-ins for pkexec.
class TestPortAccessGrant : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void permission_data();
    void permission();
    void grantable_data();
    void grantable();
    void answers_data();
    void answers();
    void pkexecGetsAFixedEnvironment();
    void terminalFrontEndKeepsTheTextAgent();
    void endingNeverWaits_data();
    void endingNeverWaits();
    void givingBackIsBounded();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QByteArray quotedPath(const QString &name) const {
        return '\'' + QFile::encodeName(path(name)) + '\'';
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPortAccessGrant::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Other users may look inside, so that only the files' own permissions decide.
    QVERIFY(QFile::setPermissions(
        m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
}

void TestPortAccessGrant::permission_data() {
    QTest::addColumn<QString>("acl");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<PortPermission>("permission");

    QTest::newRow("another user's port")
        << "u::rw-,g::rw-,o::---" << true << PortPermission::Denied;
    QTest::newRow("readable only") << "u::rw-,g::rw-,o::r--" << true << PortPermission::Denied;
    QTest::newRow("readable and writable by all")
        << "u::rw-,g::rw-,o::rw-" << true << PortPermission::Usable;
    QTest::newRow("granted by an ACL entry")
        << "u::rw-,u:65534:rw-,g::rw-,m::rw-,o::---" << true << PortPermission::Usable;
    QTest::newRow("gone") << QString() << false << PortPermission::Unknown;
}

// Judged as a user other than the port's owner, by the effective id alone, as open() would be.
void TestPortAccessGrant::permission() {
    QFETCH(QString, acl);
    QFETCH(bool, exists);
    QFETCH(PortPermission, permission);
    if (::geteuid() != 0)
        PEMORA_SKIP_UNLESS_REQUIRED("judging a port as another user needs root");
    const QString port = path(QStringLiteral("ttyUSB0"));
    if (exists) {
        QFile file(port);
        QVERIFY(file.open(QIODevice::WriteOnly));
        acl_t entries = acl_from_text(acl.toLatin1().constData());
        QVERIFY(entries);
        const int set = acl_set_file(QFile::encodeName(port).constData(), ACL_TYPE_ACCESS, entries);
        acl_free(entries);
        QCOMPARE(set, 0);
    }

    std::optional<PortPermission> judged;
    {
        const ActingAsOtherUser asOtherUser;
        if (asOtherUser.acting())
            judged = portPermission(port);
    }
    QVERIFY(judged);
    QCOMPARE(*judged, permission);
}

void TestPortAccessGrant::grantable_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<uint>("owner");
    QTest::addColumn<QString>("group");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("grantable");
    // The node's ACL, where it has more than its mode; "{me}" stands for this user.
    QTest::addColumn<QString>("acl");

    QTest::newRow("ordinary serial port, dialout 0660")
        << "character" << 0u << "dialout" << 0660u << true << QString();
    QTest::newRow("its group may also run it")
        << "character" << 0u << "dialout" << 0670u << true << QString();
    QTest::newRow("owned by a user")
        << "character" << 4343u << "dialout" << 0660u << false << QString();
    QTest::newRow("login terminal, tty 0620")
        << "character" << 0u << "tty" << 0620u << false << QString();
    QTest::newRow("group root") << "character" << 0u << "root" << 0660u << false << QString();
    QTest::newRow("closed, 0600") << "character" << 0u << "dialout" << 0600u << false << QString();
    QTest::newRow("group may only read")
        << "character" << 0u << "dialout" << 0640u << false << QString();
    QTest::newRow("regular file") << "file" << 0u << "dialout" << 0660u << false << QString();
    QTest::newRow("symbolic link to a port")
        << "link" << 0u << "dialout" << 0660u << false << QString();
    QTest::newRow("missing") << "none" << 0u << "dialout" << 0660u << false << QString();
    // The helper's rule reads the owning group's entry and the mask, not the mode alone, and
    // leaves an administrator's entry for this user as it is.
    QTest::newRow("another user's entry, group and mask read and write")
        << "character" << 0u << "dialout" << 0660u << true
        << "u::rw-,u:4343:rw-,g::rw-,m::rw-,o::---";
    QTest::newRow("group only reads, mask reads and writes")
        << "character" << 0u << "dialout" << 0660u << false
        << "u::rw-,u:4343:rw-,g::r--,m::rw-,o::---";
    QTest::newRow("mask only reads") << "character" << 0u << "dialout" << 0660u << false
                                     << "u::rw-,u:4343:rw-,g::rw-,m::r--,o::---";
    QTest::newRow("an entry of this user's own") << "character" << 0u << "dialout" << 0660u << false
                                                 << "u::rw-,u:{me}:---,g::rw-,m::rw-,o::---";
}

// The rule the program applies before asking: only a port the helper would grant is worth a
// password.
void TestPortAccessGrant::grantable() {
    QFETCH(QString, kind);
    QFETCH(uint, owner);
    QFETCH(QString, group);
    QFETCH(uint, mode);
    QFETCH(bool, grantable);
    QFETCH(QString, acl);
    if (::geteuid() != 0)
        PEMORA_SKIP_UNLESS_REQUIRED("making device nodes needs root");
    const ::group *entry = ::getgrnam(group.toLatin1().constData());
    QVERIFY(entry);
    const QString node = path(QStringLiteral("ttyUSB0"));
    const QByteArray name = QFile::encodeName(node);
    if (kind != QStringLiteral("none")) {
        const mode_t type = kind == QStringLiteral("file") ? S_IFREG : S_IFCHR;
        QCOMPARE(::mknod(name.constData(), type | mode, makedev(188, 0)), 0);
        QCOMPARE(::chown(name.constData(), owner, entry->gr_gid), 0);
        QCOMPARE(::chmod(name.constData(), mode), 0);
    }
    if (!acl.isEmpty()) {
        acl_t entries =
            acl_from_text(acl.replace(QStringLiteral("{me}"), QString::number(::getuid()))
                              .toLatin1()
                              .constData());
        QVERIFY(entries);
        const int set = acl_set_file(name.constData(), ACL_TYPE_ACCESS, entries);
        acl_free(entries);
        QCOMPARE(set, 0);
    }
    QString asked = node;
    if (kind == QStringLiteral("link")) {
        asked = path(QStringLiteral("serial-port"));
        QVERIFY(QFile::link(node, asked));
    }

    QCOMPARE(isGrantablePort(asked), grantable);
}

void TestPortAccessGrant::answers_data() {
    QTest::addColumn<QByteArray>("standIn");
    QTest::addColumn<PortAccessAnswer>("answer");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("message");
    // What giving the access back says: empty when given back.
    QTest::addColumn<QString>("givenBack");

    // The helper's own way: it says so, then holds the grant until its input ends.
    QTest::newRow("granted") << QByteArray("echo granted\ncat >/dev/null\n")
                             << PortAccessAnswer::Granted << 0 << QString() << QString();
    QTest::newRow("granted, then not given back")
        << QByteArray("echo granted\ncat >/dev/null\n"
                      "echo 'pemora01-grant-port-access: the port could not be given back' >&2\n"
                      "exit 15\n")
        << PortAccessAnswer::Granted << 0 << QString()
        << "the helper ended with status 15 (pemora01-grant-port-access: the port could not be "
           "given back)";
    QTest::newRow("dialog dismissed")
        << QByteArray("echo 'Error executing command as another user: Request dismissed' >&2\n"
                      "exit 126")
        << PortAccessAnswer::Cancelled << 126
        << "Error executing command as another user: Request dismissed" << QString();
    // pkexec's real words: its last line alone says nothing.
    QTest::newRow("not authorized")
        << QByteArray("printf 'Error executing command as another user: Not authorized\\n\\n"
                      "This incident has been reported.\\n' >&2\nexit 127")
        << PortAccessAnswer::NotAuthorized << 127
        << "Error executing command as another user: Not authorized\n"
           "This incident has been reported."
        << QString();
    QTest::newRow("helper refused")
        << QByteArray("echo first line >&2\n"
                      "echo 'pemora01-grant-port-access: \"/dev/tty1\" is not a USB serial port' "
                      ">&2\nexit 9")
        << PortAccessAnswer::HelperRefused << 9
        << "first line\npemora01-grant-port-access: \"/dev/tty1\" is not a USB serial port"
        << QString();
    QTest::newRow("ended without saying it granted")
        << QByteArray("exit 0") << PortAccessAnswer::HelperRefused << 0 << QString() << QString();
    QTest::newRow("killed") << QByteArray("kill -9 $$") << PortAccessAnswer::HelperRefused << -9
                            << QString() << QString();
    QTest::newRow("pkexec missing")
        << QByteArray() << PortAccessAnswer::PkexecMissing << 0 << QString() << QString();
}

void TestPortAccessGrant::answers() {
    QFETCH(QByteArray, standIn);
    QFETCH(PortAccessAnswer, answer);
    QFETCH(int, exitStatus);
    QFETCH(QString, message);
    QFETCH(QString, givenBack);
    const QString pkexec = path(QStringLiteral("pkexec"));
    if (!standIn.isEmpty())
        QVERIFY(test::writeScript(
            pkexec, test::argumentRecorder(QFile::encodeName(path(QStringLiteral("arguments")))) +
                        standIn));
    // Blanks, quotes and shell syntax in the port's name reach the helper as they are.
    const QString port = QStringLiteral("/dev/tty USB'0;$(touch x)");
    PortAccessGrant grant(programsWith(pkexec));

    const test::TaskOutcome<PortAccessResult> outcome = runToEnd(grant.ask(port));

    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.value.answer, answer);
    QCOMPARE(outcome.value.exitStatus, exitStatus);
    QCOMPARE(grant.granted(), answer == PortAccessAnswer::Granted);
    if (answer == PortAccessAnswer::PkexecMissing) {
        QVERIFY(outcome.value.message.contains(pkexec));
        return;
    }
    QCOMPARE(outcome.value.message, message);
    QCOMPARE(test::recordedArguments(path(QStringLiteral("arguments"))),
             (QStringList{QStringLiteral("--disable-internal-agent"), helper, port}));
    const test::TaskOutcome<QString> returned =
        runToEnd(grant.giveBack(std::chrono::milliseconds(10000)));
    QCOMPARE(returned.error, QString());
    QCOMPARE(returned.value, givenBack);
}

// pkexec refuses a whole request, without a dialog, for a SHELL missing from /etc/shells or an
// XAUTHORITY with "..", and passes on nothing else it is not given: it gets a path and the
// locale, whatever this program's own environment holds.
void TestPortAccessGrant::pkexecGetsAFixedEnvironment() {
    const QString pkexec = path(QStringLiteral("pkexec"));
    QVERIFY(test::writeScript(pkexec, "tr '\\0' '\\n' </proc/$$/environ >" +
                                          quotedPath(QStringLiteral("environment")) +
                                          "\nexit 126\n"));
    QProcessEnvironment own;
    own.insert(QStringLiteral("SHELL"), QStringLiteral("/nonexistent/shell"));
    own.insert(QStringLiteral("XAUTHORITY"), QStringLiteral("/tmp/../home/user/.Xauthority"));
    own.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    own.insert(QStringLiteral("LD_LIBRARY_PATH"), m_dir->path());
    own.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
    own.insert(QStringLiteral("LANGUAGE"), QStringLiteral("ja:en"));
    // pkexec would refuse these: left out rather than passed on.
    own.insert(QStringLiteral("LC_ALL"), QStringLiteral("/usr/lib/locale/C.utf8"));
    own.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("ja_JP..UTF-8"));
    PortAccessGrant grant(programsWith(pkexec));
    {
        const test::EnvironmentOverride override(own);
        const test::EnvironmentOverride noCharacterType(QStringLiteral("LC_CTYPE"), std::nullopt);
        QCOMPARE(runToEnd(grant.ask(port)).value.answer, PortAccessAnswer::Cancelled);
    }

    QFile recorded(path(QStringLiteral("environment")));
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QStringList variables = QString::fromLocal8Bit(recorded.readAll()).split(u'\n');
    variables.removeAll(QString());
    variables.sort();
    QCOMPARE(variables,
             (QStringList{QStringLiteral("LANG=ja_JP.UTF-8"), QStringLiteral("LANGUAGE=ja:en"),
                          QStringLiteral("PATH=/usr/sbin:/usr/bin:/sbin:/bin")}));
}

// A program used from a terminal may let pkexec ask there.
void TestPortAccessGrant::terminalFrontEndKeepsTheTextAgent() {
    const QString pkexec = path(QStringLiteral("pkexec"));
    QVERIFY(test::writeScript(
        pkexec, test::argumentRecorder(QFile::encodeName(path(QStringLiteral("arguments")))) +
                    "exit 126\n"));
    PortAccessGrant grant(programsWith(pkexec, AuthenticationAgent::TerminalToo));

    QCOMPARE(runToEnd(grant.ask(port)).value.answer, PortAccessAnswer::Cancelled);

    QCOMPARE(test::recordedArguments(path(QStringLiteral("arguments"))),
             (QStringList{helper, port}));
}

void TestPortAccessGrant::endingNeverWaits_data() {
    QTest::addColumn<QByteArray>("standIn");
    QTest::addColumn<bool>("granted");

    // pkexec runs with this user's real id while the dialog waits: it can be ended.
    QTest::newRow("pkexec waiting for the password")
        << QByteArray("echo $$ >" + QByteArray("{pid}") + "\nexec sleep 600\n") << false;
    // Once pkexec has become the root helper, this user's signals are refused; the stand-ins
    // ignore them instead. Their input closing is what ends them.
    QTest::newRow("root helper, before it has said it granted")
        << QByteArray("trap '' TERM\necho $$ >{pid}\ncat >/dev/null\nexit 0\n") << false;
    QTest::newRow("root helper holding the grant")
        << QByteArray("trap '' TERM\necho $$ >{pid}\necho granted\ncat >/dev/null\nexit 0\n")
        << true;
}

// Ending the access, as the writer does when the window closes, returns at once whatever runs:
// the event loop never waits on a process this user may be unable to end. The process ends all
// the same, and the request with it.
void TestPortAccessGrant::endingNeverWaits() {
    QFETCH(QByteArray, standIn);
    QFETCH(bool, granted);
    const QString pkexec = path(QStringLiteral("pkexec"));
    QVERIFY(test::writeScript(pkexec, standIn.replace("{pid}", quotedPath(QStringLiteral("pid")))));
    auto grant = std::make_shared<PortAccessGrant>(programsWith(pkexec));
    std::optional<PortAccessResult> answer;
    askInto(grant, port, answer);
    QFile pidFile(path(QStringLiteral("pid")));
    QTRY_VERIFY(pidFile.exists() && pidFile.size() > 0);
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
    if (granted)
        QTRY_VERIFY(answer);
    else
        QVERIFY(!answer);

    QElapsedTimer ending;
    ending.start();
    grant->end();
    grant.reset();
    QVERIFY2(ending.elapsed() < 500, qPrintable(QString::number(ending.elapsed())));

    QTRY_VERIFY(processGone(pid));
    QTRY_VERIFY(answer);
    QCOMPARE(answer->answer == PortAccessAnswer::Granted, granted);
}

// A helper that does not end once the write is over is not waited on for ever.
void TestPortAccessGrant::givingBackIsBounded() {
    const QString pkexec = path(QStringLiteral("pkexec"));
    QVERIFY(test::writeScript(pkexec, "echo $$ >" + quotedPath(QStringLiteral("pid")) +
                                          "\necho granted\nexec sleep 600\n"));
    PortAccessGrant grant(programsWith(pkexec));
    QCOMPARE(runToEnd(grant.ask(port)).value.answer, PortAccessAnswer::Granted);

    const test::TaskOutcome<QString> returned =
        runToEnd(grant.giveBack(std::chrono::milliseconds(300)));

    QCOMPARE(returned.value, QStringLiteral("the helper has not ended within 0.3 s"));
    QFile pidFile(path(QStringLiteral("pid")));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
    QCOMPARE(::kill(pid, SIGKILL), 0);
    QTRY_VERIFY(processGone(pid));
}

QTEST_GUILESS_MAIN(TestPortAccessGrant)
#include "tst_portaccessgrant.moc"
