#pragma once

#include <QString>

namespace pemora {

// The program as a person names it, in the window's title and in the write report. The version is
// written as the window shows it ("1.2.00"), so that support hears one version from both; only
// Debian's package takes its plain form.
inline const QString programName = QStringLiteral("Pemora01 Update App");
inline const QString programVersion = QStringLiteral(PEMORA_SHOWN_VERSION);

} // namespace pemora
