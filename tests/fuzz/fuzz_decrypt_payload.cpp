// Any file content fed to the payload decryption: it either refuses with pemora::Error or returns
// a clear text that pads and encrypts back to exactly the bytes it was given.

#include "common/error.h"
#include "cryptor/ctrcipher.h"
#include "cryptor/decryptpayload.h"
#include "cryptor/pkcs7.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Fixed rather than the build's key material, so that the committed seeds (encrypted with these)
// stay valid payloads whatever key a build is configured with.
const QByteArray key =
    QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QByteArray iv = QByteArray::fromHex("f0e0d0c0b0a09080706050403020100f");

[[noreturn]] void fail(const char *what, qsizetype size) {
    std::fprintf(stderr, "decryptPayload of %lld bytes: %s\n", static_cast<long long>(size), what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Raw data, not a copy: a read past the input's end then lands outside libFuzzer's buffer,
    // where AddressSanitizer sees it.
    const QByteArray payload =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    QByteArray clear;
    try {
        clear = pemora::decryptPayload(key, iv, payload);
    } catch (const pemora::Error &error) {
        if (error.message().isEmpty())
            fail("refused without a message", payload.size());
        return 0;
    }
    if (pemora::aes256Ctr(key, iv, pemora::pkcs7Pad(clear)) != payload)
        fail("the clear text does not encrypt back to the payload", payload.size());
    return 0;
}
