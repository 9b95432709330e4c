#include "workdirectory.h"

#include "common/sharedvariables.h"

#include <QFile>
#include <QStandardPaths>
#include <sys/statvfs.h>

namespace pemora {

namespace {

const QString folderName = QStringLiteral("/Pemora01FirmwareUpdater/");

} // namespace

WorkDirectoryChoice chooseWorkDirectory(const QString &temporaryDirectory,
                                        bool temporaryForbidsPrograms,
                                        const QString &cacheDirectory) {
    if (temporaryForbidsPrograms && !cacheDirectory.isEmpty())
        return {cacheDirectory + folderName, true};
    return {temporaryDirectory + folderName, false};
}

WorkDirectoryChoice currentWorkDirectory() {
    return chooseWorkDirectory(
        tempDirPath, forbidsRunningPrograms(tempDirPath),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
}

QString workDirectory() {
    return currentWorkDirectory().path;
}

bool forbidsRunningPrograms(const QString &path) {
    struct statvfs status {};
    return ::statvfs(QFile::encodeName(path).constData(), &status) == 0 &&
           (status.f_flag & ST_NOEXEC) != 0;
}

} // namespace pemora
