#pragma once

#include <QByteArray>
#include <QString>

namespace pemora {

// Reads a whole file; throws an Error naming the path when it cannot.
QByteArray readWholeFile(const QString &path);

// Creates the file if needed (not its directory) and replaces its content with bytes in one
// write, keeping an existing file's permissions; throws an Error naming the path when it cannot.
void writeWholeFile(const QString &path, const QByteArray &bytes);

} // namespace pemora
