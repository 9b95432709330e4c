#pragma once

#include "avrdude/avrdudeoutput.h"
#include "write/writeoutcome.h"

#include <QString>
#include <optional>

namespace pemora {

// What the end of a write comes to for the user, in the wizard's words: the title and message of
// the writing page, the hint below a failure, and the way offered (on after a success, back
// otherwise); and the note on the console about how it ended, which also ends its report.
struct WriteVerdict {
    bool succeeded = false;
    QString title;
    QString message;
    QString hint;
    QString note;
};

// The verdict on a write that has ended; none for one stopped from outside, whose stopper tells
// how it ended.
std::optional<WriteVerdict> verdictFor(const WriteOutcome &outcome);

// The hint below a failed write's texts for what caused the failure; empty for none. A port the
// helper does not grant sends the user to the administrator; an unknown group is taken for the
// usual one.
QString hintFor(FailureCause cause, const QString &portGroup, bool portGrantable);

// The line that says a write left no report: the folder it was to go in, empty when no home folder
// is known, and why not.
QString reportNotSavedLine(const QString &folderTried, const QString &reason);

// The group a user joins to use the port for good: the port's own, or the usual one when the
// port's group is unknown.
QString groupToJoin(const QString &portGroup);

} // namespace pemora
