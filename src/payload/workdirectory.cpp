#include "workdirectory.h"

#include "common/sharedvariables.h"

namespace pemora {

QString workDirectory() {
    return tempDirPath + QStringLiteral("/Pemora01FirmwareUpdater/");
}

} // namespace pemora
