#pragma once

#include <QByteArray>
#include <QString>

namespace pemora {

// Reads a whole file; throws an Error naming the path when it cannot.
QByteArray readWholeFile(const QString &path);

// Makes the file at path hold exactly bytes. The bytes go into a new file beside it, which then
// takes the path's place, so whatever stood there before is replaced, never written through: a
// symbolic link planted at the path is not followed. A regular file that stood there passes its
// permissions on; otherwise the file gets the defaults for new files. The directory is not
// created. Throws an Error naming the path when it cannot.
void writeWholeFile(const QString &path, const QByteArray &bytes);

} // namespace pemora
