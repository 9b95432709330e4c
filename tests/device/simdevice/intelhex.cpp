/*
 * Converts between Intel HEX text and a flat memory image. Reading checks each record's form,
 * length and checksum before acting on its type: data is copied to base address plus offset,
 * address records move the base, and the end record returns the image. Any failure returns
 * nothing, so a caller does not receive a half-filled image.
 */
#include "intelhex.h"

#include <QList>

namespace pemora::sim {

namespace {

enum RecordType : quint8 {
    dataRecord = 0x00,
    endOfFileRecord = 0x01,
    extendedSegmentAddressRecord = 0x02,
    extendedLinearAddressRecord = 0x04,
};

constexpr int dataBytesPerRecord = 16;

QByteArray record(quint8 type, quint16 address, const QByteArray &payload) {
    QByteArray bytes;
    bytes.append(static_cast<char>(payload.size()));
    bytes.append(static_cast<char>(address >> 8));
    bytes.append(static_cast<char>(address & 0xff));
    bytes.append(static_cast<char>(type));
    bytes.append(payload);
    quint8 sum = 0;
    for (const char byte : bytes)
        sum += static_cast<quint8>(byte);
    // The checksum makes all bytes add up to 0 modulo 256. The end record 00 00 00 01 sums to 1,
    // so it gets FF: ":00000001FF".
    bytes.append(static_cast<char>(-sum));
    return ':' + bytes.toHex().toUpper() + '\n';
}

} // namespace

std::optional<QByteArray> intelHexToImage(const QByteArray &hex, qsizetype imageSize) {
    QByteArray image(imageSize, '\xff');
    // The base holds for all following data records until another address record replaces it.
    quint32 baseAddress = 0;
    for (const QByteArray &rawLine : hex.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        const QByteArray bytes = QByteArray::fromHex(line.mid(1));
        // fromHex skips what is not a digit, so the round trip catches stray characters.
        if (!line.startsWith(':') || line.size() % 2 == 0 || bytes.size() < 5 ||
            bytes.toHex().toUpper() != line.mid(1).toUpper())
            return std::nullopt;
        const auto byteAt = [&bytes](qsizetype i) { return static_cast<quint8>(bytes[i]); };
        const qsizetype count = byteAt(0);
        // The five extra bytes are the count, two address bytes, the type and the checksum.
        if (bytes.size() != count + 5)
            return std::nullopt;
        quint8 sum = 0;
        for (const char byte : bytes)
            sum += static_cast<quint8>(byte);
        if (sum != 0)
            return std::nullopt;
        const quint32 offset = quint32{byteAt(1)} << 8 | byteAt(2);
        const QByteArray payload = bytes.mid(4, count);
        switch (byteAt(3)) {
        case dataRecord:
            // Data may end exactly at the image's end: 16 bytes at 0x7FF0 reach 32768 and fit a 32
            // KiB image.
            if (baseAddress + offset + count > static_cast<quint32>(imageSize))
                return std::nullopt;
            image.replace(baseAddress + offset, count, payload);
            break;
        case endOfFileRecord:
            return image;
        case extendedSegmentAddressRecord:
        case extendedLinearAddressRecord:
            if (count != 2)
                return std::nullopt;
            // A linear value is shifted by 16 bits and a segment value by 4, so linear 0x0001 and
            // segment 0x1000 both give 0x10000.
            baseAddress = (quint32{byteAt(4)} << 8 | byteAt(5))
                          << (byteAt(3) == extendedLinearAddressRecord ? 16 : 4);
            break;
        default:
            // Start address records say where to run, not what to store.
            break;
        }
    }
    return std::nullopt;
}

QByteArray intelHexFromData(const QByteArray &data, quint16 address) {
    QByteArray hex;
    // 40 bytes become records of 16, 16 and 8; empty data leaves only the end record.
    for (qsizetype offset = 0; offset < data.size(); offset += dataBytesPerRecord)
        hex += record(dataRecord, static_cast<quint16>(address + offset),
                      data.mid(offset, dataBytesPerRecord));
    return hex + record(endOfFileRecord, 0, {});
}

} // namespace pemora::sim
