#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <sys/sysmacros.h>
#include <sys/types.h>

namespace pemora::test {

// As much of a kernel device tree (/sys) as the port access helper reads, in a folder: the tty
// class, the USB bus, device directories under devices/ with their subsystem links, and the
// dev/char/MAJOR:MINOR links that lead from a device number to its directory. Links are relative,
// as the kernel makes them.
class FakeSysfs {
public:
    explicit FakeSysfs(const QString &root) : m_root(root) {
        for (const char *directory :
             {"class/tty", "class/hidraw", "bus/usb", "devices", "dev/char"})
            QDir().mkpath(path(QString::fromLatin1(directory)));
    }

    QString root() const { return m_root; }

    // Marks the directory devices/<device> as a device on the USB bus.
    bool addUsbDevice(const QString &device) {
        return addSubsystem(QStringLiteral("devices/") + device, QStringLiteral("bus/usb"));
    }

    // A device numbered number at <directory> (a path under the root), in the class subsystem
    // ("class/tty"), reached from dev/char.
    bool addCharacterDevice(dev_t number, const QString &directory, const QString &subsystem) {
        const QString link = QStringLiteral("dev/char/%1:%2").arg(major(number)).arg(minor(number));
        return addSubsystem(directory, subsystem) &&
               QFile::link(QStringLiteral("../../") + directory, path(link));
    }

    // A tty on a USB serial adapter plugged into usbPort ("1-1"), as the kernel lays out the
    // ttyUSB and ttyACM ports.
    bool addUsbSerialPort(dev_t number, const QString &usbPort, const QString &name) {
        const QString usbDevice = QStringLiteral("pci0000:00/0000:00:14.0/usb1/") + usbPort;
        return addUsbDevice(usbDevice) &&
               addCharacterDevice(
                   number,
                   QStringLiteral("devices/%1/%2:1.0/%3/tty/%3").arg(usbDevice, usbPort, name),
                   QStringLiteral("class/tty"));
    }

private:
    QString path(const QString &relative) const { return m_root + u'/' + relative; }

    bool addSubsystem(const QString &directory, const QString &subsystem) {
        const int depth = int(directory.count(u'/')) + 1;
        return QDir().mkpath(path(directory)) &&
               QFile::link(QStringLiteral("../").repeated(depth) + subsystem,
                           path(directory + QStringLiteral("/subsystem")));
    }

    QString m_root;
};

} // namespace pemora::test
