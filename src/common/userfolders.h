#pragma once

#include "error.h"

#include <QString>

namespace pemora {

// The user's home folder: HOME, or the password database's entry when HOME is unset or empty.
QString userHomeDirectory();

// A base folder by the XDG rules: the variable when it holds an absolute path, else belowHome in
// the home folder; cleaned, so that a home of "/" gives no doubled separator. Empty when the home
// folder is not an absolute path: a relative one would make the folder depend on where the
// program was started.
QString xdgBaseDirectory(const char *variable, const QString &belowHome);

// The user's cache folder: XDG_CACHE_HOME when it is an absolute path, else ".cache" in the home
// folder; empty when no home folder is known.
QString userCacheDirectory();

// The user's state folder: XDG_STATE_HOME when it is an absolute path, else ".local/state" in the
// home folder; empty when no home folder is known.
QString userStateDirectory();

// The text with the user's home folder written "~", wherever the whole name stands in it.
QString withHomeAsTilde(const QString &text);

// Why a private folder could not be had: the folder at fault (the one asked for, or one above it
// that had to be made) and the system's reason.
class FolderError : public Error {
public:
    FolderError(const QString &folder, const QString &reason);

    const QString &folder() const { return m_folder; }
    const QString &reason() const { return m_reason; }

private:
    QString m_folder;
    QString m_reason;
};

enum class FolderOwner { User, SomeoneElse };

// Makes the folder, and every missing folder above it, readable by the user alone (0700). A folder
// that exists already is looked at through one descriptor opened without following a link, so
// that the folder judged is the one changed: a symbolic link or a file in its place is refused,
// and a folder of the user's own that others may look into is closed to them. A folder of someone
// else's is left as it is; the caller decides whether to use it. Throws a FolderError otherwise.
FolderOwner makePrivateFolder(const QString &path);

} // namespace pemora
