/*
 * Runs a private dbus-daemon and answers Inhibit on it with the write end of a pipe, keeping the
 * read end to see when the lock is dropped. start() has to come before clientBus(), because it
 * learns the address the client connects to. The service and the client use separate named
 * connections, so their calls pass through the daemon.
 */
#include "fakeloginmanager.h"

#include <QDBusError>
#include <QStandardPaths>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Qt keeps connections by name for the whole process: connecting again under a name still in use
// gives back the existing connection, so repeated clientBus() calls share one.
const QString serviceConnectionName = QStringLiteral("fake-login-manager");
const QString clientConnectionName = QStringLiteral("fake-login-manager-client");

} // namespace

FakeLoginManager::FakeLoginManager() = default;

FakeLoginManager::~FakeLoginManager() {
    QDBusConnection::disconnectFromBus(serviceConnectionName);
    QDBusConnection::disconnectFromBus(clientConnectionName);
    for (int end : m_lockEnds)
        ::close(end);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

bool FakeLoginManager::start(bool serve) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    // Without forking, the daemon stays the direct child of m_daemon, so the destructor's kill
    // reaches it.
    m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    // The daemon prints its address once it listens.
    while (!m_daemon.canReadLine()) {
        // Output may arrive in pieces, so this repeats until a whole line is there; the ten
        // seconds apply to each wait.
        if (!m_daemon.waitForReadyRead(10000)) {
            m_error = QStringLiteral("dbus-daemon gave no address: ") + m_daemon.errorString();
            return false;
        }
    }
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    if (!serve)
        return true;

    QDBusConnection bus = QDBusConnection::connectToBus(m_address, serviceConnectionName);
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        m_error =
            QStringLiteral("the login manager's name was not taken: ") + bus.lastError().message();
        return false;
    }
    return true;
}

QDBusConnection FakeLoginManager::clientBus() const {
    return QDBusConnection::connectToBus(m_address, clientConnectionName);
}

int FakeLoginManager::heldLocks() const {
    int held = 0;
    for (int end : m_lockEnds) {
        // No events are requested because poll reports a hang-up regardless. With a zero timeout
        // it returns at once, and 0 means the lock is still held: two locks handed out and one
        // closed count as 1.
        pollfd watched{end, 0, 0};
        // The read end hangs up once every copy of the write end is closed.
        if (::poll(&watched, 1, 0) == 0)
            ++held;
    }
    return held;
}

QDBusUnixFileDescriptor FakeLoginManager::Inhibit(const QString &what, const QString &who,
                                                  const QString &why, const QString &mode) {
    // Recorded before the refusal is decided, so refused requests are listed too. The hook also
    // runs first and may still change the outcome through setRefusing().
    m_requests.append({what, who, why, mode});
    if (m_beforeAnswer)
        m_beforeAnswer();
    if (m_refusing) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Permission denied"));
        return {};
    }
    int ends[2];
    // Close-on-exec keeps programs started by this process from inheriting a write end, which
    // would make a released lock look held.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("no pipe"));
        return {};
    }
    m_lockEnds.append(ends[0]);
    // The answer carries a copy; the caller's copy is then the only one.
    const QDBusUnixFileDescriptor lock(ends[1]);
    ::close(ends[1]);
    return lock;
}
