/*
 * Builds the work directory's path from tempDirPath anew at each call.
 */
#include "sharedvariables.h"

namespace pemora {

void LogText::assign(const QString &text) {
    m_text = text;
    ++m_epoch;
}

QString workDirectory() {
    return tempDirPath + QStringLiteral("/Pemora01FirmwareUpdater/");
}

} // namespace pemora
