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
};

// The work directory for a temporary directory and a cache directory: the folder name joined to
// the temporary directory as plain text (so one ending in "/" gives a doubled separator), or to
// the cache directory when the temporary one forbids running programs and a cache directory is
// known.
WorkDirectoryChoice chooseWorkDirectory(const QString &temporaryDirectory,
                                        bool temporaryForbidsPrograms,
                                        const QString &cacheDirectory);

// The choice for this user now, from tempDirPath, its file system's flags and the user's cache
// location, made anew at every use.
WorkDirectoryChoice currentWorkDirectory();

// The path of currentWorkDirectory().
QString workDirectory();

// Whether the file system holding path is mounted so that no program can be run from it.
bool forbidsRunningPrograms(const QString &path);

} // namespace pemora
