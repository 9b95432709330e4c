/*
 * Loads a file through QFile, and stores one with direct system calls. A store fills a temporary
 * file in the target's directory and renames it over the target as the last step, so a reader of
 * the path finds the old content or the new, never a half-written mix. When a step throws, scope
 * guards clean the temporary file up.
 */
#include "wholefile.h"

#include "error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemora {

namespace {

// Must come straight after the failed call: errno is read here, before the throw unwinds through
// guards whose own close and unlink may overwrite it.
[[noreturn]] void fail(const QString &action, const QString &path) {
    throw Error(QStringLiteral("Cannot %1 %2: %3")
                    .arg(action, path, QString::fromLocal8Bit(std::strerror(errno))));
}

// Creates a new file, with the defaults for new files, under a name no one has used in the
// directory of path; never opens anything that stood there before.
int createFreshFileBeside(const QString &path, QByteArray &freshName) {
    const QByteArray directory = QFile::encodeName(QFileInfo(path).path());
    for (;;) {
        freshName = directory + "/.pemora-" +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int descriptor = ::open(freshName.constData(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name collision is retried; any other failure goes back as a negative descriptor
        // with errno intact for the caller.
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
}

void writeAll(int descriptor, const QByteArray &bytes, const QString &path) {
    const char *next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, size_t(left));
        // A signal may interrupt a write before any byte is taken; that is no failure, so the same
        // range is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(QStringLiteral("write"), path);
        // One write may take less than asked: if 4 of 10 bytes go out, the next round starts at
        // offset 4 with 6 left.
        next += written;
        left -= written;
    }
}

} // namespace

QByteArray readWholeFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Cannot open %1: %2").arg(file.fileName(), file.errorString()));
    }
    QByteArray bytes = file.readAll();
    // readAll has no failure result of its own and may return only part of the file, so the error
    // state decides.
    if (file.error() != QFileDevice::NoError) {
        throw Error(QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
    }
    return bytes;
}

void writeWholeFile(const QString &path, const QByteArray &bytes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat existing {};
    // lstat looks at a link itself, so a link, like a missing path, counts as no regular file and
    // passes on no permissions.
    const bool replacesRegularFile =
        ::lstat(name.constData(), &existing) == 0 && S_ISREG(existing.st_mode);

    QByteArray freshName;
    const int descriptor = createFreshFileBeside(path, freshName);
    if (descriptor < 0)
        fail(QStringLiteral("create"), path);
    auto discard = qScopeGuard([&] { ::unlink(freshName.constData()); });
    auto closeAfterFailure = qScopeGuard([descriptor] { ::close(descriptor); });
    writeAll(descriptor, bytes, path);
    // Done before the rename, so the content never appears at path with other permissions than the
    // old file's. Unlike the mode given to open, this one is not cut down by the umask.
    if (replacesRegularFile && ::fchmod(descriptor, existing.st_mode & 07777) != 0)
        fail(QStringLiteral("set the permissions of"), path);
    // Dismissed first, since a second close of the same number could hit a descriptor opened
    // elsewhere in the meantime.
    closeAfterFailure.dismiss();
    if (::close(descriptor) != 0)
        fail(QStringLiteral("write"), path);
    if (::rename(freshName.constData(), name.constData()) != 0)
        fail(QStringLiteral("replace"), path);
    discard.dismiss();
}

} // namespace pemora
