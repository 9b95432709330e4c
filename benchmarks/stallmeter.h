#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

// Measures the longest time the event loop went without serving a timer that wants to run every
// few milliseconds.
class StallMeter {
public:
    StallMeter() {
        m_probe.setInterval(probeMs);
        m_probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_probe, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_clock.start();
        m_probe.start();
    }

    qint64 longestGapMs() const { return std::max(m_longest, m_clock.elapsed()); }

private:
    static constexpr int probeMs = 5;
    QTimer m_probe;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};
