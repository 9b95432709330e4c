#include "interruptsignals.h"

#include "common/console.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pemora {

namespace {

// The socket end the handler writes to; -1 while no object exists.
volatile sig_atomic_t handlerSocket = -1;

extern "C" void noteSignal(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // Nothing to do when the socket is full: the program is being asked to end already.
    [[maybe_unused]] const ssize_t written = ::write(handlerSocket, &byte, 1);
    errno = savedErrno;
}

} // namespace

InterruptSignals::InterruptSignals(QObject *parent) : QObject(parent) {
    Q_ASSERT_X(handlerSocket == -1, "InterruptSignals", "a second object in one process");
    // Without the socket the program still runs; a signal then has its usual effect.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, m_sockets.data()) != 0) {
        debugLine(QStringLiteral("Cannot watch for signals (%1); a signal during a write ends the "
                                 "program at once.")
                      .arg(QString::fromLocal8Bit(std::strerror(errno))));
        m_sockets = {-1, -1};
        return;
    }
    for (const int socket : m_sockets) {
        // A handler must never block, whatever the event loop is doing, and avrdude has no use
        // for the sockets.
        ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
        ::fcntl(socket, F_SETFD, ::fcntl(socket, F_GETFD) | FD_CLOEXEC);
    }
    handlerSocket = m_sockets[0];
    m_notifier = new QSocketNotifier(m_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InterruptSignals::readSignals);
}

InterruptSignals::~InterruptSignals() {
    disarm();
    if (m_sockets[0] < 0)
        return;
    handlerSocket = -1;
    ::close(m_sockets[0]);
    ::close(m_sockets[1]);
}

void InterruptSignals::arm() {
    if (m_armed || m_sockets[0] < 0)
        return;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction(handledSignals[i], &action, &m_previous[i]);
    m_armed = true;
}

void InterruptSignals::disarm() {
    if (!m_armed)
        return;
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction(handledSignals[i], &m_previous[i], nullptr);
    m_armed = false;
}

QString InterruptSignals::signalName(int signalNumber) {
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}

void InterruptSignals::readSignals() {
    unsigned char byte = 0;
    while (::read(m_sockets[1], &byte, 1) == 1) {
        if (m_armed)
            Q_EMIT interrupted(byte);
        else
            ::raise(byte);
    }
}

} // namespace pemora
