#pragma once

#include <QObject>
#include <array>
#include <csignal>

class QSocketNotifier;

namespace pemora {

// Turns the requests to end the program that come as signals (SIGTERM from a shutdown or a kill,
// SIGINT from Ctrl-C, SIGHUP from a closed terminal) into a Qt signal on the event loop, for as
// long as it is armed; disarmed, they have their usual effect again. A signal that arrived while
// armed but is read only after the object was disarmed (it came as the write ended) is not
// reported: it is raised again and has its usual effect then.
//
// A signal handler may do almost nothing, so it only writes the signal's number into a socket
// that the event loop watches. One object at a time.
class InterruptSignals : public QObject {
    Q_OBJECT

public:
    explicit InterruptSignals(QObject *parent = nullptr);
    ~InterruptSignals() override;

    InterruptSignals(const InterruptSignals &) = delete;
    InterruptSignals &operator=(const InterruptSignals &) = delete;

    void arm();
    void disarm();

    // The name of a signal this object handles, as "SIGTERM".
    static QString signalName(int signalNumber);

Q_SIGNALS:
    void interrupted(int signalNumber);

private:
    void readSignals();

    static constexpr std::array<int, 3> handledSignals{SIGTERM, SIGINT, SIGHUP};

    std::array<int, 2> m_sockets{-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    std::array<struct sigaction, handledSignals.size()> m_previous{};
    bool m_armed = false;
};

} // namespace pemora
