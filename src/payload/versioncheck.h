#pragma once

#include "assetnames.h"

#include <QString>

namespace pemora {

// Reads the version out of the firmware asset's name (the last run of three or four digits with a
// non-digit on each side), stores it dotted in firmwareVersion ("1200" gives "1.2.00") and prints
// it. Returns true when the version is unsupported, which includes a name without such a run.
bool isUnsupportedFirmwareVersion(const QString &assetName = firmwareAssetName);

} // namespace pemora
