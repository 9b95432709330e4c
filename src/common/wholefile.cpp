#include "wholefile.h"

#include "common/error.h"

#include <QFile>

namespace pemora {

namespace {

[[noreturn]] void fail(const QString &action, const QFile &file) {
    throw Error(
        QStringLiteral("Cannot %1 %2: %3").arg(action, file.fileName(), file.errorString()));
}

} // namespace

QByteArray readWholeFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("open"), file);
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fail(QStringLiteral("read"), file);
    }
    return bytes;
}

void writeWholeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(QStringLiteral("create"), file);
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        fail(QStringLiteral("write"), file);
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        fail(QStringLiteral("write"), file);
    }
}

} // namespace pemora
