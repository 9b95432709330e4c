#pragma once

#include "portabsence.h"
#include "wizardstate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>

namespace pemora {

// Keeps looking for the device's port where one look is not enough. The port of a USB serial
// adapter appears a moment after the plug, so the search looks every interval for up to a limit
// for one port more than before; past the limit it goes on watching at the same pace, so that a
// device plugged in now, or pulled out and plugged in again when it was plugged in too early, is
// found all the same. While it watches, a port of the first snapshot counts as pulled out only once
// it has been missing for a second (PortAbsence): one that blinks must never come back as the
// device.
//
// It knows no wizard: it lists the ports through the lister it is given, has the port taken by the
// taker it is given when one more is present, and tells what it saw by signals. The first failure
// to list or to take the port ends the search (the same failure would recur at every look).
class DevicePortSearch : public QObject {
    Q_OBJECT

public:
    using PortLister = std::function<QStringList()>;
    // Makes the new port the device's port once one port more than before is present; throws
    // when it cannot.
    using PortTaker = std::function<void()>;

    // How one look went.
    enum class Look { Found, NotYet, Failed };

    // Often enough that a port is found the moment it appears, and that a port missing for a second
    // has been missed by several listings, never by one alone.
    static constexpr std::chrono::milliseconds defaultLookInterval{250};
    static constexpr std::chrono::milliseconds defaultLookingLimit{5000};

    DevicePortSearch(PortLister listPorts, PortTaker takePort, QObject *parent = nullptr);

    // Tests shorten the bounds rather than wait out the real ones; they count from the next start.
    void setBounds(std::chrono::milliseconds lookInterval, std::chrono::milliseconds lookingLimit);
    std::chrono::milliseconds lookingLimit() const { return m_lookingLimit; }

    // Starts looking for one port more than before, the first snapshot.
    void start(const QStringList &before);
    void stop();

    DeviceSearch phase() const { return m_phase; }
    // The ports of the first snapshot not taken for unplugged, and what the last look listed.
    const QStringList &before() const { return m_before; }
    const QStringList &present() const { return m_present; }

Q_SIGNALS:
    void phaseChanged(pemora::DeviceSearch phase);
    // A look listed other ports than the one before it.
    void listed(const QStringList &present);
    // Ports of the first snapshot were missing long enough to be taken for unplugged.
    void beforeChanged(const QStringList &before);
    // One port more than before was present and has been taken, while the search was looking or
    // watching; the search has stopped.
    void found(pemora::DeviceSearch during);
    // The limit has passed without the port: the search watches from now on.
    void gaveUp();
    // Listing the ports or taking the new one failed; the search has stopped.
    void failed(std::exception_ptr error);

private:
    void lookAgain();
    Look look();
    Look fail();
    void dropUnplugged(const QStringList &present);
    void go(DeviceSearch phase);

    PortLister m_listPorts;
    PortTaker m_takePort;
    std::chrono::milliseconds m_lookInterval = defaultLookInterval;
    std::chrono::milliseconds m_lookingLimit = defaultLookingLimit;
    QTimer m_timer;
    QElapsedTimer m_lookingFor;
    PortAbsence m_absence;
    DeviceSearch m_phase = DeviceSearch::Idle;
    QStringList m_before;
    QStringList m_present;
};

} // namespace pemora
