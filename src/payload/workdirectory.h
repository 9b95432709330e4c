#pragma once

#include <QString>

namespace pemora {

// The work directory, built anew from tempDirPath at every use: tempDirPath + the folder name,
// joined as plain text, so a tempDirPath ending in "/" gives a doubled separator.
QString workDirectory();

} // namespace pemora
