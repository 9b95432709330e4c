#pragma once

#include "basecryptor.h"

#include <QByteArray>

namespace pemora {

// Decrypts an encrypted payload file: AES-256 in counter mode from iv, PKCS#7 padding removed.
// Made for one decryption and dropped; it keeps no file or cipher state between calls.
class FileCryptor : public BaseFileCryptor {
public:
    FileCryptor(QByteArray iv, QByteArray key, QString baseDirectory);

    // Derived afresh at every call from the key material the build was configured with.
    static QByteArray makeKey();
    static QByteArray makeIV();

    // Paths are taken under baseDirectory unless absolute. A missing output file is created empty
    // first, even when the input then turns out to be missing; the clear text replaces the output
    // file's content only once the whole payload has decrypted and unpadded without error.
    QCoro::Task<QString> decrypt(const QString &input, const QString &output) override;

    QByteArray iv;
    QByteArray key;
    QString baseDirectory;

private:
    QString underBaseDirectory(const QString &path) const;
};

} // namespace pemora
