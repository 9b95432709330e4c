/*
 * Computes the payload key and the initial counter block by hashing joined texts. payloadKey and
 * payloadIV feed the configured values to deriveKey and deriveIV, which share digest; the results
 * are raw bytes, not hex.
 */
#include "keymaterial.h"

#include "common/error.h"
#include "ctrcipher.h"
#include "keymaterialvalues.h"

#include <openssl/evp.h>

namespace pemora {

namespace {

QByteArray digest(const EVP_MD *algorithm, const QString &text) {
    const QByteArray bytes = text.toUtf8();
    // Sized for the largest digest OpenSSL offers, then cut to the length reported: 32 bytes for
    // SHA-256, 20 for SHA-1.
    QByteArray result(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()),
                   reinterpret_cast<unsigned char *>(result.data()), &length, algorithm,
                   nullptr) != 1) {
        throw Error(QStringLiteral("Digest of the key material failed"));
    }
    result.truncate(length);
    return result;
}

} // namespace

QByteArray deriveKey(const QString &passphrase, const QString &keySuffix) {
    return digest(EVP_sha256(), passphrase + keySuffix);
}

QByteArray deriveIV(const QString &ivPrefix, const QString &passphrase) {
    // SHA-1 gives 20 bytes, of which the last 4 are dropped. The prefix goes before the
    // passphrase; the other order would give another IV.
    return digest(EVP_sha1(), ivPrefix + passphrase).first(aesBlockSize);
}

QByteArray payloadKey() {
    return deriveKey(QLatin1String(keymaterialvalues::passphrase),
                     QLatin1String(keymaterialvalues::keySuffix));
}

QByteArray payloadIV() {
    return deriveIV(QLatin1String(keymaterialvalues::ivPrefix),
                    QLatin1String(keymaterialvalues::passphrase));
}

} // namespace pemora
