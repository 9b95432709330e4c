#include "writejudgement.h"

namespace pemora {

namespace {

// avrdude can give up on a vanished port by itself before the watch has waited long enough to be
// sure, and then fails for what follows from it (the flash cannot be read back). The I/O error
// makes it the pulled cable: a port can also go just after avrdude has let go of it, which says
// nothing about the write.
WriteOutcome::Ending endingOf(const AvrdudeRun &run, const AvrdudeOutcome &verdict) {
    const WriteOutcome::Ending ending =
        run.stoppedFor.value_or(WriteOutcome::Ending::AvrdudeExited);
    if (ending == WriteOutcome::Ending::AvrdudeExited &&
        verdict.result != AvrdudeResult::Succeeded && run.portVanished &&
        reportsLostConnection(run.output))
        return WriteOutcome::Ending::PortGone;
    return ending;
}

QString closingNote(WriteOutcome::Ending ending, const QString &port,
                    std::chrono::milliseconds silenceBound) {
    switch (ending) {
    case WriteOutcome::Ending::PortGone:
        return QStringLiteral("The port %1 disappeared while avrdude was using it: the device was "
                              "unplugged or lost its power.")
            .arg(port);
    case WriteOutcome::Ending::Silent:
        return QStringLiteral("avrdude wrote nothing for %1 s and was stopped: the device does not "
                              "answer.")
            .arg(double(silenceBound.count()) / 1000.0);
    case WriteOutcome::Ending::NoPort:
    case WriteOutcome::Ending::Early:
    case WriteOutcome::Ending::AvrdudeExited:
    case WriteOutcome::Ending::NoPlaceToRunPrograms:
    case WriteOutcome::Ending::Stopped:
        break;
    }
    return {};
}

} // namespace

WriteOutcome judgeAvrdudeRun(const AvrdudeRun &run, const QString &port,
                             std::chrono::milliseconds silenceBound) {
    WriteOutcome outcome;
    outcome.exitStatus = run.exitStatus;
    // A stop that reached avrdude only once it had verified the flash came too late to interrupt
    // anything: the flash holds the firmware, and the write ends as written.
    if (run.stoppedFor && reportsFlashVerified(run.output)) {
        outcome.avrdude = {AvrdudeResult::Succeeded, FailureCause::None};
        outcome.ending = WriteOutcome::Ending::AvrdudeExited;
        return outcome;
    }
    outcome.avrdude = classifyAvrdudeRun(run.exitStatus, run.output);
    outcome.ending = endingOf(run, outcome.avrdude);
    outcome.note = closingNote(outcome.ending, port, silenceBound);
    return outcome;
}

} // namespace pemora
