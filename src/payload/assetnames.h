#pragma once

#include <QString>

namespace pemora {

// The names of the two encrypted payloads among the program's assets; the firmware's name
// carries its version. Fixed for the life of the program.
inline const QString firmwareAssetName = QStringLiteral("Pemora01_V1200.enc");
inline const QString avrdudeConfAssetName = QStringLiteral("avrdude.enc");

} // namespace pemora
