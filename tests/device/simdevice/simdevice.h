#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace pemora::sim {

// One simulated ATmega3208 for a test: the simbootloader program on its own pseudo-terminal,
// and what avrdude needs to talk to it as if it were the USB serial port of the real device.
class SimDevice {
public:
    // Silent: nothing ever answers. Disconnect: unplugged, with the I/O errors of a vanished USB
    // serial device. Hangup: unplugged with nothing injected, as on Linux: the port's device file
    // goes and avrdude reads an endless end of file. Stall: stops answering, the port kept open.
    // Corrupt: one byte of the first page written is stored wrong.
    enum class Mode { Normal, Silent, Disconnect, Hangup, Stall, Badsync, Corrupt };

    // In the Disconnect, Hangup and Stall modes the device fails while avrdude sends page number
    // unplugAfterPages.
    explicit SimDevice(Mode mode, int unplugAfterPages = 4);
    // Ends the simulator if it is still running.
    ~SimDevice();

    SimDevice(const SimDevice &) = delete;
    SimDevice &operator=(const SimDevice &) = delete;

    // Slows each page write by that much from the next start on, as a real device's flash does,
    // so that a test can act while avrdude writes.
    void setPageDelay(int milliseconds) { m_pageDelayMs = milliseconds; }
    // Slows each page read the same way, so that a test can act while avrdude verifies.
    void setReadDelay(int milliseconds) { m_readDelayMs = milliseconds; }

    // Starts the simulator and waits until it names its port. False, with errorString()
    // telling why, when it cannot start or names no port within the wait.
    bool start(int timeoutMs = 10000);
    QString errorString() const { return m_error; }

    // The path to give avrdude with -P.
    QString portPath() const { return m_portPath; }

    // The caller's environment plus the preloaded pty shim and the unplug marker it watches.
    QProcessEnvironment avrdudeEnvironment() const;

    // The flash as the device last left programming mode; empty if it never did.
    std::optional<QByteArray> flashImage() const;

    // Whether the device has unplugged itself (Disconnect mode only).
    bool unplugged() const;

    // Waits for the simulator to end by itself without a fault, as it does once avrdude
    // closes the port.
    bool waitForExit(int timeoutMs);

    static QString modeName(Mode mode);

private:
    QString pathInDir(const QString &name) const { return m_dir.filePath(name); }

    Mode m_mode;
    int m_unplugAfterPages;
    int m_pageDelayMs = 0;
    int m_readDelayMs = 0;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_portPath;
    QString m_error;
};

} // namespace pemora::sim

Q_DECLARE_METATYPE(pemora::sim::SimDevice::Mode)
