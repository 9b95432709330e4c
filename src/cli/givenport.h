#pragma once

#include <QString>

namespace pemora::cli {

// What a path given with --port names, judged without opening it: opening a serial port resets
// the device on the other end.
enum class GivenPort {
    // A character device of a terminal driver (a serial port, a USB serial adapter, a
    // pseudo-terminal): avrdude may try it, and a terminal that is not the device fails as a write.
    TerminalDevice,
    Missing,
    // Anything else: a regular file, a folder, a character device of another driver.
    NotTerminalDevice,
};

GivenPort judgeGivenPort(const QString &path);

// Whether the kernel's list of character drivers (the text of /proc/devices) names a terminal
// driver for that major number: "tty", "ttyS", "ttyUSB", "ttyACM", "pts" and their kin.
bool isTerminalDriver(const QByteArray &procDevices, unsigned int major);

} // namespace pemora::cli
