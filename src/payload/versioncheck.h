#pragma once

#include "assetnames.h"

#include <QString>
#include <optional>

namespace pemora {

// The version the firmware asset's name carries, dotted ("1200" gives "1.2.00"): its last run of
// three or four digits with a non-digit on each side. None when the name holds no such run.
std::optional<QString> firmwareVersionIn(const QString &assetName);

// Whether the firmware the name carries is of a version this program does not support, which
// includes a name without a version. Prints the version it found.
bool isUnsupportedFirmwareVersion(const QString &assetName = firmwareAssetName);

} // namespace pemora
