/*
 * Polls the ports on a timer until there is exactly one more than before, then takes it. start()
 * enters Looking; when the limit passes without a find, lookAgain moves on to Watching, where the
 * timer keeps running and unplugged ports are dropped from the list compared with. A find or an
 * exception stops the timer and returns to Idle. Outcomes leave as signals.
 */
#include "deviceportsearch.h"

#include "common/console.h"

namespace pemora {

DevicePortSearch::DevicePortSearch(PortLister listPorts, PortTaker takePort, QObject *parent)
    : QObject(parent), m_listPorts(std::move(listPorts)), m_takePort(std::move(takePort)) {
    // A coarse timer may fire early, which would give up before the time the user was promised.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DevicePortSearch::lookAgain);
}

void DevicePortSearch::setBounds(std::chrono::milliseconds lookInterval,
                                 std::chrono::milliseconds lookingLimit) {
    // A running timer keeps its interval until the next start(), while a new limit counts from the
    // next look.
    m_lookInterval = lookInterval;
    m_lookingLimit = lookingLimit;
}

void DevicePortSearch::start(const QStringList &before) {
    debugLine(QStringLiteral("No new port yet; looking for the device's port for up to %1 s")
                  .arg(std::chrono::duration<double>(m_lookingLimit).count()));
    m_before = before;
    // With this emptied, the first look reports its ports through listed() unless there are none.
    m_present.clear();
    m_absence.clear();
    m_lookingFor.start();
    m_timer.start(m_lookInterval);
    go(DeviceSearch::Looking);
}

void DevicePortSearch::stop() {
    m_timer.stop();
    go(DeviceSearch::Idle);
}

void DevicePortSearch::lookAgain() {
    // Read before look(), which sets the phase to Idle when it fails.
    const bool looking = m_phase == DeviceSearch::Looking;
    const Look result = look();
    const bool limitPassed = m_lookingFor.elapsed() >= m_lookingLimit.count();
    // A failure has already been reported by fail(). While Watching, NotYet always ends here, so
    // giving up happens once per search. A port found on the tick that passes the limit still
    // counts.
    if (result == Look::Failed || (result == Look::NotYet && !(looking && limitPassed)))
        return;
    if (looking)
        debugLine(
            QStringLiteral("Looked for the device's port for %1 ms").arg(m_lookingFor.elapsed()));
    if (result == Look::Found) {
        // stop() resets the phase, so it is kept for the signal. Stopping first also means that a
        // search started by a receiver isn't ended here.
        const DeviceSearch during = m_phase;
        stop();
        Q_EMIT found(during);
        return;
    }
    debugLine(QStringLiteral("No device found; watching the ports for it to be plugged in"));
    go(DeviceSearch::Watching);
    Q_EMIT gaveUp();
}

DevicePortSearch::Look DevicePortSearch::look() {
    QStringList present;
    try {
        present = m_listPorts();
    } catch (...) {
        return fail();
    }
    // Done before counting: with A and B before and B dropped, plugging in C gives 2 - 1 = 1, a
    // find; with B kept it would be 2 - 2 = 0.
    if (m_phase == DeviceSearch::Watching)
        dropUnplugged(present);
    if (present != m_present) {
        m_present = present;
        Q_EMIT listed(present);
    }
    // Only the counts decide, as on the detection page.
    if (present.size() - m_before.size() != 1)
        return Look::NotYet;
    try {
        m_takePort();
    } catch (...) {
        return fail();
    }
    return Look::Found;
}

// Call only from a catch block, as the exception being handled is what gets passed on.
DevicePortSearch::Look DevicePortSearch::fail() {
    const std::exception_ptr error = std::current_exception();
    stop();
    Q_EMIT failed(error);
    return Look::Failed;
}

void DevicePortSearch::dropUnplugged(const QStringList &present) {
    const QStringList unplugged = m_absence.unplugged(m_before, present, PortAbsence::Clock::now());
    if (unplugged.isEmpty())
        return;
    debugLine(QStringLiteral("Missing for %1 ms, taken for unplugged: %2")
                  .arg(PortAbsence::unpluggedAfter.count())
                  .arg(unplugged.join(QStringLiteral(", "))));
    m_before.removeIf([&unplugged](const QString &name) { return unplugged.contains(name); });
    Q_EMIT beforeChanged(m_before);
}

// Signals only real changes, so stop() on an idle search emits nothing.
void DevicePortSearch::go(DeviceSearch phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged(phase);
}

} // namespace pemora
