#include "privateworkdirectory.h"

#include "common/userfolders.h"
#include "workdirectory.h"

namespace pemora {

namespace {

// The work directory and its "avrdude" folder must be the user's own: avrdude runs from there.
void securePrivateDirectory(const QString &path) {
    try {
        if (makePrivateFolder(path) == FolderOwner::User)
            return;
    } catch (const FolderError &error) {
        throw Error(
            QStringLiteral("Refusing to use the work directory %1: %2").arg(path, error.reason()));
    }
    throw Error(QStringLiteral("Refusing to use the work directory %1: it belongs to another user")
                    .arg(path));
}

} // namespace

void securePrivateWorkDirectory() {
    QString workDirectoryPath = currentWorkDirectory().path;
    // Named without its closing "/", as the console has always named it.
    workDirectoryPath.chop(1);
    securePrivateDirectory(workDirectoryPath);
    securePrivateDirectory(workDirectoryPath + QStringLiteral("/avrdude"));
}

} // namespace pemora
