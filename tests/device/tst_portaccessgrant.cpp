#include "device/portaccessrequest.h"
#include "scriptfile.h"
#include "taskoutcome.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <grp.h>
#include <memory>
#include <optional>
#include <sys/acl.h>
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

} // namespace

// Whether the port is usable, judged without opening it, and how asking through pkexec ends, with
// stand-ins for pkexec.
class TestPortAccessRequest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void permission_data();
    void permission();
    void answers_data();
    void answers();
    void requestMayGoWhileTheUserAnswers();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPortAccessRequest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Other users may look inside, so that only the files' own permissions decide.
    QVERIFY(QFile::setPermissions(
        m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
}

void TestPortAccessRequest::permission_data() {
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
void TestPortAccessRequest::permission() {
    QFETCH(QString, acl);
    QFETCH(bool, exists);
    QFETCH(PortPermission, permission);
    if (::geteuid() != 0)
        QSKIP("judging a port as another user needs root");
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

void TestPortAccessRequest::answers_data() {
    QTest::addColumn<QByteArray>("standIn");
    QTest::addColumn<PortAccessAnswer>("answer");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("message");

    QTest::newRow("granted") << QByteArray("exit 0") << PortAccessAnswer::Granted << 0 << QString();
    QTest::newRow("dialog dismissed")
        << QByteArray("echo 'Error executing command as another user: Request dismissed' >&2\n"
                      "exit 126")
        << PortAccessAnswer::Cancelled << 126
        << "Error executing command as another user: Request dismissed";
    QTest::newRow("no authentication agent")
        << QByteArray("echo 'Error executing command as another user: No authentication agent "
                      "found.' >&2\nexit 127")
        << PortAccessAnswer::NotAuthorized << 127
        << "Error executing command as another user: No authentication agent found.";
    QTest::newRow("helper refused")
        << QByteArray("echo first line >&2\n"
                      "echo 'pemora01-grant-port-access: \"/dev/tty1\" is not a USB serial port' "
                      ">&2\nexit 9")
        << PortAccessAnswer::HelperRefused << 9
        << "pemora01-grant-port-access: \"/dev/tty1\" is not a USB serial port";
    QTest::newRow("killed") << QByteArray("kill -9 $$") << PortAccessAnswer::HelperRefused << -9
                            << QString();
    QTest::newRow("pkexec missing")
        << QByteArray() << PortAccessAnswer::PkexecMissing << 0 << QString();
}

void TestPortAccessRequest::answers() {
    QFETCH(QByteArray, standIn);
    QFETCH(PortAccessAnswer, answer);
    QFETCH(int, exitStatus);
    QFETCH(QString, message);
    const QString pkexec = path(QStringLiteral("pkexec"));
    if (!standIn.isEmpty())
        QVERIFY(test::writeScript(
            pkexec, test::argumentRecorder(QFile::encodeName(path(QStringLiteral("arguments")))) +
                        standIn));
    // Blanks, quotes and shell syntax in the port's name reach the helper as they are.
    const QString port = QStringLiteral("/dev/tty USB'0;$(touch x)");
    PortAccessRequest request;
    request.setPrograms(pkexec, helper);

    const test::TaskOutcome<PortAccessResult> outcome = runToEnd(request.ask(port));

    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.value.answer, answer);
    QCOMPARE(outcome.value.exitStatus, exitStatus);
    if (answer == PortAccessAnswer::PkexecMissing) {
        QVERIFY(outcome.value.message.contains(pkexec));
        return;
    }
    QCOMPARE(outcome.value.message, message);
    QCOMPARE(test::recordedArguments(path(QStringLiteral("arguments"))),
             (QStringList{helper, port}));
}

// The dialog may be up for as long as the user likes; the writer, and with it the request, may go
// meanwhile.
void TestPortAccessRequest::requestMayGoWhileTheUserAnswers() {
    const QString pkexec = path(QStringLiteral("pkexec"));
    const QString asked = path(QStringLiteral("asked"));
    const QString answered = path(QStringLiteral("answered"));
    QVERIFY(test::writeScript(pkexec, "touch '" + QFile::encodeName(asked) + "'\nwhile [ ! -e '" +
                                          QFile::encodeName(answered) +
                                          "' ]; do sleep 0.05; done\nexit 0\n"));
    auto request = std::make_unique<PortAccessRequest>();
    request->setPrograms(pkexec, helper);
    std::optional<PortAccessResult> result;
    auto asking = [](QCoro::Task<PortAccessResult> task,
                     std::optional<PortAccessResult> &into) -> QCoro::Task<> {
        into = co_await std::move(task);
    }(request->ask(QStringLiteral("/dev/ttyUSB0")), result);

    request.reset();
    QTRY_VERIFY(QFile::exists(asked));
    QVERIFY(!result);
    QVERIFY(QFile(answered).open(QIODevice::WriteOnly));

    QTRY_VERIFY(result);
    QCOMPARE(result->answer, PortAccessAnswer::Granted);
}

QTEST_GUILESS_MAIN(TestPortAccessRequest)
#include "tst_portaccessrequest.moc"
