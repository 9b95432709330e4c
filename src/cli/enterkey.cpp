#include "enterkey.h"

#include <QSocketNotifier>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace pemora::cli {

EnterKey::EnterKey(QObject *parent)
    : QObject(parent), m_notifier(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this)) {
    m_notifier->setEnabled(false);
    connect(m_notifier, &QSocketNotifier::activated, this, &EnterKey::readInput);
}

void EnterKey::await() {
    drainTypeAhead();
    m_waiting = true;
    m_notifier->setEnabled(true);
}

void EnterKey::stopWaiting() {
    m_waiting = false;
    m_notifier->setEnabled(false);
}

void EnterKey::drainTypeAhead() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    char buffer[256];
    // Only a terminal has type-ahead to drop; a pipe's lines are the answers, in order.
    while (::isatty(STDIN_FILENO) && ::poll(&input, 1, 0) > 0 && (input.revents & POLLIN) &&
           ::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
}

void EnterKey::readInput() {
    char byte = 0;
    // One byte at a time, so that a pipe's next answer stays for the next question.
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        stopWaiting();
        Q_EMIT ended();
        return;
    }
    if (byte == '\n' && m_waiting) {
        stopWaiting();
        Q_EMIT pressed();
    }
}

} // namespace pemora::cli
