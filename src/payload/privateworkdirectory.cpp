#include "privateworkdirectory.h"

#include "common/error.h"
#include "workdirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemora {

namespace {

[[noreturn]] void refuse(const QString &path, const QString &reason) {
    throw Error(QStringLiteral("Refusing to use the work directory %1: %2").arg(path, reason));
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Why a directory could not be opened without following a link: the kernel reports a symbolic
// link to a directory as "not a directory" then, so the path itself is looked at.
QString openFailure(const QByteArray &name) {
    const QString error = systemError();
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0) {
        return error;
    }
    if (S_ISLNK(status.st_mode)) {
        return QStringLiteral("it is a symbolic link");
    }
    if (!S_ISDIR(status.st_mode)) {
        return QStringLiteral("it is not a directory");
    }
    return error;
}

// Checks through one descriptor opened without following a link, so that the directory checked
// is the one whose mode is changed.
void securePrivateDirectory(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        refuse(path, systemError());
    }
    const int descriptor =
        ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        refuse(path, openFailure(name));
    }
    const auto closeDescriptor = qScopeGuard([descriptor] { ::close(descriptor); });
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        refuse(path, systemError());
    }
    if (status.st_uid != ::geteuid()) {
        refuse(path, QStringLiteral("it belongs to another user"));
    }
    if ((status.st_mode & 07777) != S_IRWXU && ::fchmod(descriptor, S_IRWXU) != 0) {
        refuse(path, systemError());
    }
}

} // namespace

void securePrivateWorkDirectory() {
    const WorkDirectoryChoice choice = currentWorkDirectory();
    QString workDirectoryPath = choice.path;
    // A trailing "/" would make the kernel follow a symbolic link in the last component.
    while (workDirectoryPath.size() > 1 && workDirectoryPath.endsWith(u'/')) {
        workDirectoryPath.chop(1);
    }
    // The temporary directory exists from start-up on; the user's cache directory may not yet.
    if (choice.movedOutOfTemporaryDirectory)
        QDir().mkpath(QFileInfo(workDirectoryPath).path());
    securePrivateDirectory(workDirectoryPath);
    securePrivateDirectory(workDirectoryPath + QStringLiteral("/avrdude"));
}

} // namespace pemora
