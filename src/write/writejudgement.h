#pragma once

#include "writeoutcome.h"

#include <QString>
#include <chrono>
#include <optional>

namespace pemora {

// What one avrdude run left behind, as the write saw it.
struct AvrdudeRun {
    int exitStatus = 0;
    // Why the write stopped avrdude; none when avrdude ended by itself.
    std::optional<WriteOutcome::Ending> stoppedFor;
    // avrdude's own error output, without the write's lines around it.
    QString output;
    // Whether the port's device file was missing when avrdude had ended.
    bool portVanished = false;
};

// How the write ends after an avrdude run: avrdude's verdict from its exit status and its own
// output, the ending (stopped by the write, or avrdude's own), and the note the console and the
// log get when the write ended avrdude itself or saw its port go. The port names the port in the
// note; the silence bound is the one the write used.
WriteOutcome judgeAvrdudeRun(const AvrdudeRun &run, const QString &port,
                             std::chrono::milliseconds silenceBound);

} // namespace pemora
