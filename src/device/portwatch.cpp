/*
 * Turns repeated existence checks into one signal: m_poll sets the pace, m_missingFor measures the
 * unbroken absence, and a file seen again resets it.
 */
#include "portwatch.h"

#include <QFileInfo>

namespace pemora {

PortWatch::PortWatch(const QString &devicePath, QObject *parent)
    : QObject(parent), m_devicePath(devicePath), m_existedAtStart(QFileInfo::exists(devicePath)) {
    if (!m_existedAtStart)
        return;
    m_poll.setInterval(pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &PortWatch::poll);
    m_poll.start();
}

bool PortWatch::vanished() const {
    return m_existedAtStart && !QFileInfo::exists(m_devicePath);
}

void PortWatch::poll() {
    if (!vanished()) {
        m_missingFor.invalidate();
        return;
    }
    if (!m_missingFor.isValid()) {
        m_missingFor.start();
        return;
    }
    if (m_missingFor.elapsed() < goneBound.count())
        return;
    // Stopped before the signal, so a slot that runs an event loop cannot bring a second gone().
    m_poll.stop();
    Q_EMIT gone();
}

} // namespace pemora
