#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace pemora {

// One of avrdude's tries to get in touch with the device ("attempt 3 of 10"), made before anything
// is written.
struct SyncAttempt {
    int number = 0;
    int of = 0;

    friend bool operator==(const SyncAttempt &, const SyncAttempt &) = default;
};

// What one chunk of avrdude's error output shows. The markers are looked for in this chunk only:
// one split across two chunks is not seen, and the cost does not grow with the log.
struct AvrdudeProgress {
    QString text;
    // "Writing": the flash write has begun.
    bool writingStarted = false;
    // "Reading" after any "Writing" of this chunk: avrdude reads memory back, which after the
    // flash write has begun means it verifies what it wrote.
    bool readingStarted = false;
    // "#": a progress mark of the flash write; a chunk with many counts once.
    bool progressMark = false;
    // The last failed try to reach the device that this chunk tells of, if any.
    std::optional<SyncAttempt> syncAttempt;
};

// How an avrdude run ended.
enum class AvrdudeResult {
    Succeeded,
    Failed,
    UsbConnectionLost,
    AvrdudeTooOld,
    DeviceNotAnswering,
};

// What avrdude's output says about why a run failed, beyond the result: the serial port could
// not be used, or the flash read back differs from what was written.
enum class FailureCause {
    None,
    PortPermissionDenied,
    PortBusy,
    PortMissing,
    VerificationMismatch,
};

struct AvrdudeOutcome {
    AvrdudeResult result = AvrdudeResult::Failed;
    // Only a failed run names a cause.
    FailureCause cause = FailureCause::None;

    friend bool operator==(const AvrdudeOutcome &, const AvrdudeOutcome &) = default;
};

// avrdude writes 7-bit ASCII; a byte of 0x80 or above becomes U+FFFD so that the rest of the
// output is still shown and understood. Decoding is byte by byte, so the chunks of an output
// decode to the pieces of the whole output's text however it is split.
QString decodeAvrdudeOutput(const QByteArray &chunk);

AvrdudeProgress readAvrdudeChunk(const QByteArray &chunk);

// Whether the output shows the errors of a USB serial port that went away, whatever the exit
// status.
bool reportsLostConnection(const QString &log);

// Whether avrdude's output says that it read the flash back and found it as written: the write
// is done from then on, whatever happens to avrdude afterwards.
bool reportsFlashVerified(QStringView output);

// Judges a finished run from its exit code and its whole error output: the exit code first, then
// the known failure phrases in a fixed order. Phrases are case-sensitive.
AvrdudeOutcome classifyAvrdudeRun(int exitCode, const QString &log);

// avrdude's version from its "Version" line in the log; empty when the log has none.
QString avrdudeVersionIn(const QString &log);

} // namespace pemora
