#pragma once

#include "report/filereport.h"

#include <QString>

namespace pemora {

// How the user or the system left a write before avrdude's verdict.
struct WriteInterruption {
    enum class Way {
        // "戻る" while avrdude waited for the device.
        BackButton,
        // The window was closed: at once before anything was written, or with "終了する".
        Quitting,
        // SIGTERM, SIGINT or SIGHUP.
        Signal,
    };

    Way way = Way::Quitting;
    // The signal's name ("SIGTERM") when a signal ended the write.
    QString signalName;
    // Whether avrdude may have begun to write the flash. Only a write known to have written
    // nothing says that the device is as it was.
    bool writingBegun = true;
    // Whether avrdude had written the whole flash and was reading it back: the firmware is
    // complete, only not checked.
    bool flashWritten = false;
};

// How the console and the report tell the interruption: the note the console prints when the
// write is left, which also ends the report's log, and the report's title and message in the
// wizard's own words.
ReportedEnding endingOf(const WriteInterruption &interruption);

// The note the console prints when the write is left once avrdude has verified the flash or has
// ended: nothing is interrupted, and the write ends with avrdude's verdict.
QString settledWriteNote(const WriteInterruption &interruption);

} // namespace pemora
