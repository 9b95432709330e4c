#include "sleepinhibitor.h"

#include "common/console.h"

#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace pemora {

namespace {

// A login manager that does not answer within this long is as good as none: the write waits for
// the answer before avrdude starts.
constexpr int answerTimeoutMs = 3000;

} // namespace

SleepInhibitor::SleepInhibitor(QDBusConnection bus) : m_bus(std::move(bus)) {}

QCoro::Task<QDBusUnixFileDescriptor> SleepInhibitor::hold() {
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // logind suspends on a closed lid whatever sleep locks are held, unless the lid switch itself
    // is inhibited.
    request << QStringLiteral("sleep:idle:shutdown:handle-lid-switch")
            << QStringLiteral("Pemora01 Update App")
            << QStringLiteral("Writing firmware into the Pemora01") << QStringLiteral("block");
    if (!m_bus)
        m_bus = QDBusConnection::systemBus();
    QDBusPendingCallWatcher watcher(m_bus->asyncCall(request, answerTimeoutMs));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);

    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = watcher;
    if (reply.isValid() && reply.value().isValid())
        co_return reply.value();
    if (!std::exchange(m_unavailableSaid, true)) {
        const QString reason =
            reply.isError() ? reply.error().message() : QStringLiteral("no lock in the answer");
        debugLine(QStringLiteral("No sleep inhibitor from the login manager (%1); writing without "
                                 "one.")
                      .arg(reason));
    }
    co_return QDBusUnixFileDescriptor();
}

} // namespace pemora
