/*
 * Turns an encrypted payload file into a clear text file, with paths resolved against a base
 * directory. decrypt reads the input whole, passes it through decryptPayload and stores the
 * result; iv and key come from the constructor, for which makeKey and makeIV can supply the
 * built-in values.
 */
#include "file_cryptor.h"

#include "common/error.h"
#include "common/wholefile.h"
#include "ctrcipher.h"
#include "keymaterial.h"
#include "pkcs7.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

namespace pemora {

// Both iv and key are QByteArray, so the compiler does not notice swapped arguments; aes256Ctr's
// size check does, at decryption.
FileCryptor::FileCryptor(QByteArray iv, QByteArray key, QString baseDirectory)
    : iv(std::move(iv)), key(std::move(key)), baseDirectory(std::move(baseDirectory)) {}

QByteArray FileCryptor::makeKey() {
    return payloadKey();
}

QByteArray FileCryptor::makeIV() {
    return payloadIV();
}

QCoro::Task<QString> FileCryptor::decrypt(const QString &input, const QString &output) {
    const QString inputPath = underBaseDirectory(input);
    const QString outputPath = underBaseDirectory(output);
    const bool outputExists = QFileInfo::exists(outputPath);
    // Tested before the output is created: if both paths name the same missing file, the input
    // still counts as missing.
    const bool inputExists = QFileInfo::exists(inputPath);
    if (!outputExists) {
        writeWholeFile(outputPath, QByteArray());
    }
    if (!inputExists) {
        throw Error(QStringLiteral("Input file not found."));
    }
    // Reading, decrypting and unpadding finish before writeWholeFile is entered, so an error in
    // them leaves the output as it stood.
    writeWholeFile(outputPath, decryptPayload(readWholeFile(inputPath)));
    co_return outputPath;
}

QString FileCryptor::underBaseDirectory(const QString &path) const {
    return QDir::isAbsolutePath(path) ? path : baseDirectory + u'/' + path;
}

QByteArray FileCryptor::decryptPayload(const QByteArray &payload) const {
    if (payload.isEmpty()) {
        throw Error(QStringLiteral("Input data is empty: a payload holds at least one block"));
    }
    // Padded data fills whole blocks: 32 bytes pass, while 20 leave a remainder of 4 and are
    // refused.
    if (payload.size() % aesBlockSize != 0) {
        throw Error(QStringLiteral("Input data length must be a multiple of cipher's block size"));
    }
    return pkcs7Unpad(aes256Ctr(key, iv, payload));
}

} // namespace pemora
