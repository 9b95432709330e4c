#include "userfolders.h"

#include <QDir>
#include <QFile>
#include <pwd.h>
#include <unistd.h>

namespace pemora {

QString userHomeDirectory() {
    const QString home = QFile::decodeName(qgetenv("HOME"));
    if (!home.isEmpty())
        return home;
    const passwd *entry = ::getpwuid(::geteuid());
    return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
}

QString xdgBaseDirectory(const char *variable, const QString &belowHome) {
    const QString configured = QFile::decodeName(qgetenv(variable));
    if (QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    const QString home = userHomeDirectory();
    if (!QDir::isAbsolutePath(home))
        return {};
    return QDir::cleanPath(home + u'/' + belowHome);
}

} // namespace pemora
