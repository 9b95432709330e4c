/*
 * Answers questions about processes from /proc, read afresh on each call.
 */
#include "childprocesses.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace pemora::test {

QSet<qint64> childProcesses() {
    QSet<qint64> found;
    const QByteArray self = QByteArray::number(::getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        // Passes over entries that are no process, and processes that ended after the listing.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            // "PPid:\t4242" becomes "4242", compared whole so that 424 does not match.
            if (line.startsWith("PPid:") && line.mid(5).trimmed() == self)
                found.insert(entry.toLongLong());
        }
    }
    return found;
}

bool processExists(qint64 pid) {
    return QDir(QStringLiteral("/proc/%1").arg(pid)).exists();
}

} // namespace pemora::test
