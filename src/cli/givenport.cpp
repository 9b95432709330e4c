/*
 * Tells terminal devices from other paths by file status and the kernel's driver list.
 * judgeGivenPort first rules out missing paths and anything but character devices, then passes the
 * list's text and the device's major number to isTerminalDriver.
 */
#include "givenport.h"

#include <QFile>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace pemora::cli {

bool isTerminalDriver(const QByteArray &procDevices, unsigned int major) {
    bool characterDevices = false;
    for (const QByteArray &rawLine : procDevices.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.endsWith(':')) {
            // Block drivers have majors of their own, so a number counts only under the character
            // heading.
            characterDevices = line == "Character devices:";
            continue;
        }
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (!characterDevices || fields.size() != 2 || fields[0].toUInt() != major)
            continue;
        if (fields[1] == "pts" || fields[1].startsWith("tty") || fields[1].startsWith("/dev/tty"))
            return true;
    }
    return false;
}

GivenPort judgeGivenPort(const QString &path) {
    struct stat status {};
    // stat follows symbolic links, so a link is judged by the device it points to.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return GivenPort::Missing;
    if (!S_ISCHR(status.st_mode))
        return GivenPort::NotTerminalDevice;
    QFile devices(QStringLiteral("/proc/devices"));
    if (!devices.open(QIODevice::ReadOnly))
        return GivenPort::NotTerminalDevice;
    return isTerminalDriver(devices.readAll(), major(status.st_rdev))
               ? GivenPort::TerminalDevice
               : GivenPort::NotTerminalDevice;
}

} // namespace pemora::cli
