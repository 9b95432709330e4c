#include "portaccessgrant.h"

#include "portaccess/portrule.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemora {

namespace {

// pkexec's own exit statuses; any other is the helper's.
constexpr int dialogDismissed = 126;
constexpr int notAuthorized = 127;

// How often a wait looks again at pkexec and the helper. Waits poll rather than await a signal:
// QCoro 0.8's wait for a signal with a timeout resumes a second time, into a coroutine that has
// moved on, when the signal and the timeout come in the same turn of the event loop.
constexpr std::chrono::milliseconds checkInterval{100};

// The locale, so that pkexec and the dialog speak the user's language; nothing else of this
// program's environment reaches pkexec.
constexpr const char *localeVariables[] = {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"};

// pkexec refuses the whole request, without a dialog, for a value holding any of these.
bool pkexecAccepts(const QString &value) {
    return !value.contains(u'/') && !value.contains(u'%') && !value.contains(QStringLiteral(".."));
}

// The lines written, trimmed, without the empty ones.
QString linesOf(const QByteArray &output) {
    QStringList lines;
    for (const QString &line : QString::fromLocal8Bit(output).split(u'\n'))
        if (const QString trimmed = line.trimmed(); !trimmed.isEmpty())
            lines.append(trimmed);
    return lines.join(u'\n');
}

} // namespace

PortPermission portPermission(const QString &port) {
    // AT_EACCESS: the effective ids, which are the ones open() would be judged by.
    if (::faccessat(AT_FDCWD, QFile::encodeName(port).constData(), R_OK | W_OK, AT_EACCESS) == 0)
        return PortPermission::Usable;
    return errno == EACCES ? PortPermission::Denied : PortPermission::Unknown;
}

bool isGrantablePort(const QString &port) {
    using namespace portaccess;
    const QByteArray name = QFile::encodeName(port);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    acl_t acl = acl_get_file(name.constData(), ACL_TYPE_ACCESS);
    if (!acl)
        return false;
    // The helper is asked for this user: pkexec names it by its real id.
    const std::optional<NodeAccess> access = nodeAccess(status, acl, ::getuid());
    acl_free(acl);
    return access && judgePort(*access, terminalGroup()) == Verdict::Granted;
}

PortAccessPrograms PortAccessPrograms::installed() {
    return {QStringLiteral("/usr/bin/pkexec"),
            QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                            QStringLiteral(PEMORA_PORT_ACCESS_HELPER_FROM_BINDIR)),
            AuthenticationAgent::DesktopOnly};
}

PortAccessGrant::PortAccessGrant(PortAccessPrograms programs) : m_programs(std::move(programs)) {}

PortAccessGrant::~PortAccessGrant() {
    end();
    if (!m_process)
        return;
    if (m_process->state() == QProcess::NotRunning) {
        delete m_process;
        return;
    }
    QObject::connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
}

QStringList PortAccessGrant::environment() {
    QStringList variables{QStringLiteral("PATH=/usr/sbin:/usr/bin:/sbin:/bin")};
    for (const char *name : localeVariables) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty() && pkexecAccepts(value))
            variables.append(QString::fromLatin1(name) + u'=' + value);
    }
    return variables;
}

QCoro::Task<PortAccessResult> PortAccessGrant::ask(QString port) {
    Q_ASSERT_X(!m_process, "PortAccessGrant::ask", "asks once per object");
    if (!QFileInfo(m_programs.pkexec).isExecutable())
        co_return PortAccessResult{PortAccessAnswer::PkexecMissing, 0, m_programs.pkexec};
    QStringList arguments;
    if (m_programs.agent == AuthenticationAgent::DesktopOnly)
        arguments.append(QStringLiteral("--disable-internal-agent"));
    arguments << m_programs.helper << port;
    m_process = new QProcess;
    m_process->setProgram(m_programs.pkexec);
    m_process->setArguments(arguments);
    m_process->setEnvironment(environment());
    // Standard input stays open: the helper holds the grant until it closes.
    m_process->start(QIODevice::ReadWrite);
    // The user may take as long as they like over the dialog.
    while (!grantAnnounced() && m_process->state() != QProcess::NotRunning)
        co_await QCoro::sleepFor(checkInterval);
    if (grantAnnounced()) {
        m_granted = true;
        co_return PortAccessResult{PortAccessAnswer::Granted, 0,
                                   linesOf(m_process->readAllStandardError())};
    }
    co_return resultOfEnd();
}

void PortAccessGrant::end() {
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->closeWriteChannel();
    // Until the helper has said it granted, this may still be pkexec waiting for the password,
    // which runs with this user's real id and can be ended; once it has become the root helper,
    // the signal is refused and the closed input alone ends it.
    if (!m_granted)
        m_process->terminate();
}

QCoro::Task<QString> PortAccessGrant::giveBack(std::chrono::milliseconds bound) {
    if (!m_granted)
        co_return QString();
    end();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (m_process->state() != QProcess::NotRunning &&
           std::chrono::steady_clock::now() < deadline)
        co_await QCoro::sleepFor(checkInterval);
    if (m_process->state() != QProcess::NotRunning)
        co_return QStringLiteral("the helper has not ended within %1 s")
            .arg(double(bound.count()) / 1000.0);
    if (m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0)
        co_return QString();
    const PortAccessResult ended = resultOfEnd();
    co_return QStringLiteral("the helper ended with status %1 (%2)")
        .arg(QString::number(ended.exitStatus), QString(ended.message).replace(u'\n', u' '));
}

bool PortAccessGrant::grantAnnounced() {
    m_output += m_process->readAllStandardOutput();
    return m_output.startsWith(QByteArray(portaccess::grantedLine) + '\n');
}

PortAccessResult PortAccessGrant::resultOfEnd() const {
    const QString message = linesOf(m_process->readAllStandardError());
    if (m_process->error() == QProcess::FailedToStart)
        return {PortAccessAnswer::PkexecMissing, 0, m_process->errorString()};
    // Killed by a signal: the negative signal number, so that it can never read as granted.
    if (m_process->exitStatus() == QProcess::CrashExit)
        return {PortAccessAnswer::HelperRefused, -m_process->exitCode(), message};
    switch (const int status = m_process->exitCode()) {
    case dialogDismissed:
        return {PortAccessAnswer::Cancelled, status, message};
    case notAuthorized:
        return {PortAccessAnswer::NotAuthorized, status, message};
    default:
        return {PortAccessAnswer::HelperRefused, status, message};
    }
}

} // namespace pemora
