#pragma once

#include "device/portwatch.h"
#include "writeoutcome.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

namespace pemora {

// Watches one avrdude run for the two ways a device can leave avrdude waiting for ever: the port's
// device file going away (a pulled cable, on Linux an endless end of file rather than an error),
// and avrdude writing nothing for the silence bound. Either trips the watchdog, once.
class WriteWatchdog : public QObject {
    Q_OBJECT

public:
    WriteWatchdog(const QString &port, std::chrono::milliseconds silenceBound,
                  QObject *parent = nullptr);

    // avrdude starts now: the silence bound counts from here.
    void start();
    // avrdude said something: the silence bound counts afresh.
    void feed();

    // Whether the port's device file, there when the watch began, is missing right now.
    bool portVanished() const { return m_portWatch.vanished(); }

Q_SIGNALS:
    // PortGone or Silent.
    void tripped(pemora::WriteOutcome::Ending reason);

private:
    PortWatch m_portWatch;
    QTimer m_silence;
};

} // namespace pemora
