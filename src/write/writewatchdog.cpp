/*
 * Funnels a lost port and an expired silence timer into one signal, whose argument tells them
 * apart.
 */
#include "writewatchdog.h"

namespace pemora {

WriteWatchdog::WriteWatchdog(const QString &port, std::chrono::milliseconds silenceBound,
                             QObject *parent)
    : QObject(parent), m_portWatch(port) {
    m_silence.setSingleShot(true);
    m_silence.setInterval(silenceBound);
    connect(&m_portWatch, &PortWatch::gone, this,
            [this] { Q_EMIT tripped(WriteOutcome::Ending::PortGone); });
    connect(&m_silence, &QTimer::timeout, this,
            [this] { Q_EMIT tripped(WriteOutcome::Ending::Silent); });
}

void WriteWatchdog::start() {
    m_silence.start();
}

void WriteWatchdog::feed() {
    // Starting a QTimer that is already running restarts its full interval, so each call pushes
    // the timeout back.
    m_silence.start();
}

} // namespace pemora
