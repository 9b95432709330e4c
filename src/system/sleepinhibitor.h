#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <optional>

namespace pemora {

// Keeps the machine from suspending (a closed laptop lid included), falling asleep when idle or
// powering off while a write runs, through the freedesktop login manager's inhibitor locks
// (org.freedesktop.login1): a shutdown or logout asked for meanwhile is held off, and the desktop
// asks the user first. A lock lasts as long as its file descriptor stays open. Where there is no
// login manager to ask, writing goes on without a lock, and that is said once on the console.
class SleepInhibitor {
public:
    // Asks on the system bus, connected at the first request rather than at start-up.
    SleepInhibitor() = default;
    // Asks on the given bus; tests give a private bus of their own.
    explicit SleepInhibitor(QDBusConnection bus);

    // Takes a lock that blocks sleep, idle, shutdown and the lid switch; the returned descriptor
    // holds it until its last copy is gone. An invalid descriptor when no lock could be had. Never
    // throws for a missing or refusing service.
    QCoro::Task<QDBusUnixFileDescriptor> hold();

private:
    std::optional<QDBusConnection> m_bus;
    bool m_unavailableSaid = false;
};

} // namespace pemora
