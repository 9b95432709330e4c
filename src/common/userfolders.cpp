#include "userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemora {

namespace {

constexpr mode_t privateFolderMode = S_IRWXU;

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Why a folder could not be opened without following a link: the kernel reports a symbolic link
// to a folder as "not a directory" then, so the path itself is looked at.
QString openFailure(const QByteArray &name) {
    const QString error = systemError();
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0)
        return error;
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("it is not a directory");
    return error;
}

// Makes the folder and any missing folder above it, each private to the user; a folder that is
// there already is left to the caller to judge.
void makeMissingFolders(const QString &path) {
    const QFileInfo folder(path);
    if (folder.isDir())
        return;
    const QString parent = folder.absolutePath();
    if (parent != folder.absoluteFilePath())
        makeMissingFolders(parent);
    if (::mkdir(QFile::encodeName(folder.absoluteFilePath()).constData(), privateFolderMode) == 0)
        return;
    const QString reason = systemError();
    // Made meanwhile by someone else: a folder all the same.
    if (!QFileInfo(path).isDir())
        throw FolderError(folder.absoluteFilePath(), reason);
}

} // namespace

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

QString userCacheDirectory() {
    return xdgBaseDirectory("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QString userStateDirectory() {
    return xdgBaseDirectory("XDG_STATE_HOME", QStringLiteral(".local/state"));
}

QString withHomeAsTilde(const QString &text) {
    const QString home = QDir::cleanPath(userHomeDirectory());
    if (!QDir::isAbsolutePath(home) || home == QStringLiteral("/"))
        return text;
    // Only the whole name: "/home/ann" in "/home/anna" is another user's.
    const QRegularExpression wholeHome(QRegularExpression::escape(home) +
                                           QStringLiteral(R"((?![\w.-]))"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return QString(text).replace(wholeHome, QStringLiteral("~"));
}

FolderError::FolderError(const QString &folder, const QString &reason)
    : Error(folder + QStringLiteral(": ") + reason), m_folder(folder), m_reason(reason) {}

FolderOwner makePrivateFolder(const QString &folder) {
    QString path = folder;
    // A trailing "/" would make the kernel follow a symbolic link in the last name.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    makeMissingFolders(path);
    const QByteArray name = QFile::encodeName(path);
    const int descriptor =
        ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        throw FolderError(path, openFailure(name));
    const auto closeDescriptor = qScopeGuard([descriptor] { ::close(descriptor); });
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        throw FolderError(path, systemError());
    if (status.st_uid != ::geteuid())
        return FolderOwner::SomeoneElse;
    if ((status.st_mode & 07777) != privateFolderMode &&
        ::fchmod(descriptor, privateFolderMode) != 0)
        throw FolderError(path, systemError());
    return FolderOwner::User;
}

} // namespace pemora
