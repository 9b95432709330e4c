#pragma once

#include <QByteArray>

namespace pemora {

// PKCS#7 padding to the AES block size: 1 to 16 bytes, each holding the count, so a length that
// is already a whole number of blocks gains a full block of sixteen bytes of 16.
QByteArray pkcs7Pad(const QByteArray &data);

// Removes the padding that pkcs7Pad added; throws "Invalid or corrupted pad block" when the last
// byte is 0 or above 16, longer than the data, or not repeated over the padding.
QByteArray pkcs7Unpad(const QByteArray &padded);

} // namespace pemora
