/*
 * Fills data up to whole cipher blocks and strips that filling again, reading its length from the
 * last byte.
 */
#include "pkcs7.h"

#include "common/error.h"
#include "ctrcipher.h"

namespace pemora {

QByteArray pkcs7Pad(const QByteArray &data) {
    // For 20 bytes: 16 - 4 = 12 bytes of value 12.
    const qsizetype count = aesBlockSize - data.size() % aesBlockSize;
    return data + QByteArray(count, char(count));
}

QByteArray pkcs7Unpad(const QByteArray &padded) {
    // Taken as unsigned, so 0xF0 counts as 240, not as a negative number; empty input gives 0,
    // which is refused below.
    const qsizetype count = padded.isEmpty() ? 0 : quint8(padded.back());
    const QByteArray padding(count, char(count));
    if (count == 0 || count > aesBlockSize || !padded.endsWith(padding)) {
        throw Error(QStringLiteral("Invalid or corrupted pad block"));
    }
    return padded.chopped(count);
}

} // namespace pemora
