/*
 * Decrypts a payload file in one go: decrypt resolves both paths, makes sure an output file
 * exists, then chains readWholeFile, decryptPayload and writeWholeFile.
 */
#include "filecryptor.h"

#include "common/error.h"
#include "common/wholefile.h"
#include "decryptpayload.h"
#include "keymaterial.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

namespace pemora {

FileCryptor::FileCryptor(QByteArray iv, QByteArray key, QString baseDirectory)
    : iv(std::move(iv)), key(std::move(key)), baseDirectory(std::move(baseDirectory)) {}

QByteArray FileCryptor::makeKey() {
    return payloadKey();
}

QByteArray FileCryptor::makeIV() {
    return payloadIV();
}

// The body never suspends before its co_return, so the reference parameters stay valid throughout.
// An Error thrown inside is kept in the task and reaches the caller on awaiting it.
QCoro::Task<QString> FileCryptor::decrypt(const QString &input, const QString &output) {
    const QString inputPath = underBaseDirectory(input);
    const QString outputPath = underBaseDirectory(output);
    const bool outputExists = QFileInfo::exists(outputPath);
    const bool inputExists = QFileInfo::exists(inputPath);
    if (!outputExists) {
        writeWholeFile(outputPath, QByteArray());
    }
    if (!inputExists) {
        throw Error(QStringLiteral("Input file not found."));
    }
    writeWholeFile(outputPath, decryptPayload(key, iv, readWholeFile(inputPath)));
    co_return outputPath;
}

QString FileCryptor::underBaseDirectory(const QString &path) const {
    // With the base "/data", "a.bin" becomes "/data/a.bin", while "/tmp/a.bin" stays as it is.
    return QDir::isAbsolutePath(path) ? path : baseDirectory + u'/' + path;
}

} // namespace pemora
