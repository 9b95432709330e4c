/*
 * Runs one buffer through OpenSSL's AES-256 counter mode in a single pass. Sizes are checked
 * first, then a context is set up for this call alone, and each OpenSSL step goes through check,
 * so a failure surfaces as an Error and no partial result is returned.
 */
#include "ctrcipher.h"

#include "common/error.h"

#include <climits>
#include <memory>
#include <openssl/evp.h>

namespace pemora {

namespace {

const unsigned char *bytesOf(const QByteArray &data) {
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// These EVP calls report success as exactly 1; step names the failed call in the message.
void check(int result, const char *step) {
    if (result != 1) {
        throw Error(QStringLiteral("AES-256-CTR failed in %1").arg(QLatin1String(step)));
    }
}

} // namespace

QByteArray aes256Ctr(const QByteArray &key, const QByteArray &iv, const QByteArray &data) {
    // OpenSSL gets bare pointers without lengths, so a shorter key or IV would be read past its
    // end.
    if (key.size() != 32 || iv.size() != aesBlockSize) {
        throw Error(QStringLiteral("AES-256-CTR needs a 32-byte key and a 16-byte IV"));
    }
    // One EVP update takes an int length; payloads are far smaller than that.
    if (data.size() > INT_MAX) {
        throw Error(QStringLiteral("AES-256-CTR input is too large"));
    }
    // The deleter frees the context on a throw as well as on return.
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
        EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) {
        throw Error(QStringLiteral("AES-256-CTR failed in EVP_CIPHER_CTX_new"));
    }
    check(EVP_EncryptInit_ex(context.get(), EVP_aes_256_ctr(), nullptr, bytesOf(key), bytesOf(iv)),
          "EVP_EncryptInit_ex");

    // Output is as long as the input, because counter mode adds no padding: 20 bytes in, 20 out.
    // The buffer may start uninitialized since the length check below confirms that it was filled.
    QByteArray result(data.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(result.data());
    int written = 0;
    check(EVP_EncryptUpdate(context.get(), out, &written, bytesOf(data), int(data.size())),
          "EVP_EncryptUpdate");
    int finalWritten = 0;
    check(EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten), "EVP_EncryptFinal_ex");
    if (written + finalWritten != data.size()) {
        throw Error(QStringLiteral("AES-256-CTR returned a wrong length"));
    }
    return result;
}

} // namespace pemora
