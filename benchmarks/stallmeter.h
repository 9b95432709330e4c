#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <ctime>

// Measures the longest time the event loop went without serving a timer that wants to run every
// few milliseconds, and the most processor time the loop's thread spent in one such gap: on a
// loaded machine a gap also holds the time the thread waited for a core, which the processor time
// leaves out.
class StallMeter {
public:
    StallMeter() {
        m_probe.setInterval(probeMs);
        m_probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_probe, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
            const qint64 processor = threadProcessorUs();
            m_longestBusyUs = std::max(m_longestBusyUs, processor - m_processorAtProbeUs);
            m_processorAtProbeUs = processor;
        });
        m_clock.start();
        m_processorAtProbeUs = threadProcessorUs();
        m_probe.start();
    }

    qint64 longestGapMs() const { return std::max(m_longest, m_clock.elapsed()); }
    qint64 longestBusyMs() const {
        return std::max(m_longestBusyUs, threadProcessorUs() - m_processorAtProbeUs) / 1000;
    }

private:
    static qint64 threadProcessorUs() {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    }

    static constexpr int probeMs = 5;
    QTimer m_probe;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    qint64 m_processorAtProbeUs = 0;
    qint64 m_longestBusyUs = 0;
};
