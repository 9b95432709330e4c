#pragma once

#include <QString>

namespace pemora {

// The temporary directory's path, set once at start-up before the wizard is shown and read by the
// work directory; the one variable the whole process shares. Everything runs on the one
// user-interface thread, so it needs no lock.
inline QString tempDirPath;

} // namespace pemora
