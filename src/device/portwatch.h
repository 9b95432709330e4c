#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

namespace pemora {

// Watches the device file of a serial port while a program uses it. On Linux an unplugged USB
// serial port takes its device file with it, and that is the one sign a program cannot miss: the
// port itself may just read as an endless end of file, which avrdude waits on for ever. The file is
// polled, since file-system notifications miss some kinds of device file (pseudo-terminals among
// them). A port that was missing when the watch began was never there to lose; nothing is watched
// then.
class PortWatch : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pollInterval{250};
    // How long the file must stay away: a device file that is only being replaced comes back.
    static constexpr std::chrono::milliseconds goneBound{1000};

    explicit PortWatch(const QString &devicePath, QObject *parent = nullptr);

    const QString &devicePath() const { return m_devicePath; }

    // Whether the file, there when the watch began, is missing right now.
    bool vanished() const;

Q_SIGNALS:
    // The device file has been missing for goneBound without a break; said once.
    void gone();

private:
    void poll();

    QString m_devicePath;
    bool m_existedAtStart;
    QTimer m_poll;
    // Running while the file is seen missing.
    QElapsedTimer m_missingFor;
};

} // namespace pemora
