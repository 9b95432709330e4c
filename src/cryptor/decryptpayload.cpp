#include "decryptpayload.h"

#include "common/error.h"
#include "ctrcipher.h"
#include "pkcs7.h"

namespace pemora {

QByteArray decryptPayload(const QByteArray &key, const QByteArray &iv, const QByteArray &payload) {
    // Counter mode alone would take any length; the encrypting side pads to whole blocks, so any
    // other length means the file is not one of ours.
    if (payload.isEmpty()) {
        throw Error(QStringLiteral("Input data is empty: a payload holds at least one block"));
    }
    if (payload.size() % aesBlockSize != 0) {
        throw Error(QStringLiteral("Input data length must be a multiple of cipher's block size"));
    }
    return pkcs7Unpad(aes256Ctr(key, iv, payload));
}

} // namespace pemora
