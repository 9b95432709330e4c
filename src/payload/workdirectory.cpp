/*
 * Picks the work directory by whether the candidates' file systems let programs run.
 * currentWorkDirectory() gathers the facts and chooseWorkDirectory() decides from its arguments
 * alone, without touching the disk.
 */
#include "workdirectory.h"

#include "common/sharedvariables.h"
#include "common/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/statvfs.h>

namespace pemora {

namespace {

// Both slashes count: the first joins the name to its parent, the last lets callers append a
// relative path, and securePrivateWorkDirectory() chops exactly that one.
const QString folderName = QStringLiteral("/Pemora01FirmwareUpdater/");

// The path itself when it exists, else the nearest folder above it that does.
QString nearestExisting(QString path) {
    while (!QFileInfo::exists(path) && !QDir(path).isRoot()) {
        const QString parent = QFileInfo(path).path();
        // A relative path climbs to ".", whose parent is "." again; without this test the loop
        // could spin there.
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}

} // namespace

WorkDirectoryChoice chooseWorkDirectory(const QString &temporaryDirectory,
                                        bool temporaryForbidsPrograms,
                                        const QString &cacheDirectory, bool cacheForbidsPrograms) {
    WorkDirectoryChoice choice{temporaryDirectory + folderName};
    if (!temporaryForbidsPrograms)
        return choice;
    if (cacheDirectory.isEmpty() || cacheForbidsPrograms) {
        choice.noPlaceAllowsPrograms = true;
        return choice;
    }
    return {cacheDirectory + folderName, true};
}

WorkDirectoryChoice currentWorkDirectory() {
    const QString cache = userCacheDirectory();
    // An empty cache path means there is none, so its file system is not asked about.
    return chooseWorkDirectory(tempDirPath, forbidsRunningPrograms(tempDirPath), cache,
                               !cache.isEmpty() && forbidsRunningPrograms(cache));
}

QString workDirectory() {
    return currentWorkDirectory().path;
}

bool forbidsRunningPrograms(const QString &path) {
#ifdef ST_NOEXEC
    struct statvfs status {};
    // A failed statvfs counts as not forbidden.
    return ::statvfs(QFile::encodeName(nearestExisting(path)).constData(), &status) == 0 &&
           (status.f_flag & ST_NOEXEC) != 0;
#else
    // Without the flag the system cannot say; avrdude's own start then tells.
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace pemora
