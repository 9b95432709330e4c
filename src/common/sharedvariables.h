#pragma once

#include "logtext.h"

#include <QString>

namespace pemora {

// The variables the whole process shares. Everything runs on the one user-interface thread, so
// they need no lock.
// clang-format off
//
// | variable          | written by                            | read by                      |
// |-------------------|---------------------------------------|------------------------------|
// | tempDirPath       | start-up, once, before the wizard     | the work directory (payload) |
// | firmwareVersion   | the firmware version check (payload)  | nothing else                 |
// | avrdudeLog        | the write's start (cleared), the write| the writing page, the write  |
// | avrdudeReturnCode | the write's start (cleared), the write| the writing page             |
// clang-format on
inline QString tempDirPath;
inline QString firmwareVersion;
inline LogText avrdudeLog;
inline QString avrdudeReturnCode;

} // namespace pemora
