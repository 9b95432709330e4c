#pragma once

#include <QByteArray>
#include <optional>

namespace pemora::sim {

// The flash size of the ATmega3208.
inline constexpr qsizetype flashImageSize = 32 * 1024;

// Lays the data records of Intel HEX text over an erased (0xFF) image of imageSize bytes.
// Empty when a record is malformed, fails its checksum, falls outside the image, or the
// end-of-file record is missing.
std::optional<QByteArray> intelHexToImage(const QByteArray &hex,
                                          qsizetype imageSize = flashImageSize);

// Intel HEX text holding data at address, in records of 16 bytes, ended by the end-of-file
// record; addresses past 64 KiB are not needed for this device and not written.
QByteArray intelHexFromData(const QByteArray &data, quint16 address);

} // namespace pemora::sim
