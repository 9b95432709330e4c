#pragma once

#include <QString>

namespace pemora {

// Where the work directory lies, and why.
struct WorkDirectoryChoice {
    // The work directory itself, with a trailing "/".
    QString path;
    // The temporary directory's file system forbids running programs (mounted noexec), so the
    // work directory lies in the user's cache directory instead, where avrdude can run.
    bool movedOutOfTemporaryDirectory = false;
    // Neither the temporary directory nor the user's cache directory (when there is one) allows
    // running programs: avrdude cannot run from anywhere the program may write, and path stays in
    // the temporary directory.
    bool noPlaceAllowsPrograms = false;
};

// The work directory for a temporary directory and a cache directory: the folder name joined to
// the temporary directory as plain text (so one ending in "/" gives a doubled separator), or to
// the cache directory when the temporary one forbids running programs and the cache directory is
// known and allows them.
WorkDirectoryChoice chooseWorkDirectory(const QString &temporaryDirectory,
                                        bool temporaryForbidsPrograms,
                                        const QString &cacheDirectory, bool cacheForbidsPrograms);

// The choice for this user now, from tempDirPath, the user's cache directory and their file
// systems' flags, made anew at every use.
WorkDirectoryChoice currentWorkDirectory();

// The path of currentWorkDirectory().
QString workDirectory();

// Whether the file system holding path is mounted so that no program can be run from it. A path
// that does not exist yet is judged by the nearest folder above it that does, where it would be
// made.
bool forbidsRunningPrograms(const QString &path);

} // namespace pemora
