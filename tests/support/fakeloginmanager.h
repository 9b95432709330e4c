#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <functional>

// A stand-in for the freedesktop login manager on a private bus of its own: a dbus-daemon started
// for the test, on which this object owns org.freedesktop.login1 and answers Manager.Inhibit
// with one end of a pipe. The other end, kept here, shows whether the caller still holds the
// lock, as the real login manager sees it.
class FakeLoginManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    FakeLoginManager();
    ~FakeLoginManager() override;

    // Starts the bus and takes the login manager's name on it; false, with errorString() telling
    // why, when that fails. Without serve, the bus has no login manager.
    bool start(bool serve = true);
    QString errorString() const { return m_error; }

    // A connection of the program's side to the private bus.
    QDBusConnection clientBus() const;

    // Answers every request with an error from now on.
    void setRefusing(bool refusing) { m_refusing = refusing; }

    // Runs before each answer: what the machine does while the program waits for the lock.
    void setBeforeAnswer(std::function<void()> action) { m_beforeAnswer = std::move(action); }

    // The arguments of each request, in order: what, who, why, mode.
    QList<QStringList> requests() const { return m_requests; }
    // How many of the locks handed out are still held somewhere.
    int heldLocks() const;

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode);

private:
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    bool m_refusing = false;
    std::function<void()> m_beforeAnswer;
    QList<QStringList> m_requests;
    QList<int> m_lockEnds;
};
