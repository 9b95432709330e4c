#pragma once

#include <QByteArray>

namespace pemora {

// The clear text of a whole encrypted payload: AES-256 in counter mode from iv, then the PKCS#7
// padding removed. Throws pemora::Error for an empty payload, one that is not a whole number of
// blocks, a key or iv of the wrong size, or padding that does not check out.
QByteArray decryptPayload(const QByteArray &key, const QByteArray &iv, const QByteArray &payload);

} // namespace pemora
