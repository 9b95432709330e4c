#pragma once

#include <QString>

namespace pemora {

// The user's home folder: HOME, or the password database's entry when HOME is unset or empty.
QString userHomeDirectory();

// A base folder by the XDG rules: the variable when it holds an absolute path, else belowHome in
// the home folder; cleaned, so that a home of "/" gives no doubled separator. Empty when the home
// folder is not an absolute path: a relative one would make the folder depend on where the
// program was started.
QString xdgBaseDirectory(const char *variable, const QString &belowHome);

} // namespace pemora
