#include "deviceportsearch.h"

#include "common/console.h"
#include "portdetection.h"
#include "wizardflow.h"

#include <chrono>

namespace pemora {

using namespace std::chrono_literals;

namespace {

// Often enough that a port is found the moment it appears, and that a port missing for a second
// has been missed by several listings, never by one alone.
constexpr auto lookInterval = 250ms;
constexpr auto lookingLimit = 5s;

} // namespace

DevicePortSearch::DevicePortSearch(WizardFlow &wizard) : QObject(&wizard), m_wizard(wizard) {
    // A coarse timer may fire early, which would give up before the time the user was promised.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_wizard.state().deviceSearch == DeviceSearch::Looking)
            lookAgain();
        else
            watch();
    });
}

void DevicePortSearch::startLooking() {
    debugLine(QStringLiteral("No new port yet; looking for the device's port for up to %1 s")
                  .arg(std::chrono::seconds(lookingLimit).count()));
    m_lookingFor.start();
    m_timer.start(lookInterval);
    go(DeviceSearch::Looking);
}

void DevicePortSearch::stop() {
    m_timer.stop();
    go(DeviceSearch::Idle);
}

void DevicePortSearch::lookAgain() {
    const bool found = lookFinds([this] { return lookAgainForDevicePort(m_wizard); });
    const bool failed = !m_timer.isActive();
    const bool timeLeft = m_lookingFor.elapsed() < std::chrono::milliseconds(lookingLimit).count();
    if (failed || (!found && timeLeft))
        return;
    debugLine(QStringLiteral("Looked for the device's port for %1 ms").arg(m_lookingFor.elapsed()));
    if (found) {
        stop();
    } else {
        debugLine(QStringLiteral("No device found; watching the ports for it to be plugged in"));
        m_wizard.update([](WizardState &state) { state.nextEnabled = false; });
        m_absence.clear();
        go(DeviceSearch::Watching);
    }
    m_wizard.advance();
}

void DevicePortSearch::watch() {
    if (!lookFinds([this] { return watchForDevicePort(m_wizard, m_absence); }))
        return;
    m_wizard.update([](WizardState &state) { state.nextEnabled = true; });
    stop();
}

bool DevicePortSearch::lookFinds(const std::function<bool()> &look) {
    try {
        return look();
    } catch (...) {
        stop();
        reportUncaughtError(std::current_exception());
        return false;
    }
}

void DevicePortSearch::go(DeviceSearch phase) {
    m_wizard.update([phase](WizardState &state) { state.deviceSearch = phase; });
}

} // namespace pemora
