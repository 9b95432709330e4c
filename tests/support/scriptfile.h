#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace pemora::test {

// Writes a shell script; executable unless told otherwise. Returns false when it could not be
// written.
inline bool writeScript(const QString &path, const QByteArray &body, bool executable = true) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("#!/bin/sh\n" + body);
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    return file.setPermissions(permissions);
}

// A script body that records its arguments in the file at the given path (relative to where it
// runs), each followed by a NUL, so that any argument text survives.
inline QByteArray argumentRecorder(const QByteArray &path) {
    return "printf '%s\\0' \"$@\" > '" + path + "'\n";
}

// Reads what argumentRecorder wrote.
inline QStringList recordedArguments(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no record>")};
    QStringList arguments;
    for (const QByteArray &argument : file.readAll().split('\0'))
        arguments.append(QString::fromUtf8(argument));
    arguments.removeLast(); // after the final NUL
    return arguments;
}

} // namespace pemora::test
