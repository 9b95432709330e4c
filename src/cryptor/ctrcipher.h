#pragma once

#include <QByteArray>

namespace pemora {

inline constexpr qsizetype aesBlockSize = 16;

// AES-256 in counter mode: the keystream is AES of successive counter blocks, starting at iv and
// counting as one 128-bit big-endian number, so a carry runs through all sixteen bytes.
// Encrypting and decrypting are the same operation. key must be 32 bytes and iv 16.
QByteArray aes256Ctr(const QByteArray &key, const QByteArray &iv, const QByteArray &data);

} // namespace pemora
