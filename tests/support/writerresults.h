#pragma once

#include "write/firmwarewriter.h"

#include <QString>

namespace pemora::test {

// avrdude's exit status in the writer's last write as its log's last line gives it: empty until
// avrdude has exited.
inline QString returnCodeOf(const FirmwareWriter &writer) {
    return writer.exitCode() ? QString::number(*writer.exitCode()) : QString();
}

} // namespace pemora::test
