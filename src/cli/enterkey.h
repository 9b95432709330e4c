#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace pemora::cli {

// Waits for the Enter key on standard input without holding up the event loop, so that signals,
// the port search and the write go on meanwhile. What was typed before the Enter key is ignored.
class EnterKey : public QObject {
    Q_OBJECT

public:
    explicit EnterKey(QObject *parent = nullptr);

    // Starts waiting for one press; a line typed ahead of the question counts as none.
    void await();
    void stopWaiting();

Q_SIGNALS:
    void pressed();
    // Standard input has ended, or cannot be read: no press will ever come.
    void ended();

private:
    void readInput();
    void drainTypeAhead();

    QSocketNotifier *m_notifier = nullptr;
    bool m_waiting = false;
};

} // namespace pemora::cli
