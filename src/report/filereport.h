#pragma once

#include "device/serialports.h"
#include "write/writeoutcome.h"

#include <QString>

namespace pemora {

// How a report tells the way a write ended: the title and message the front end showed, or its
// own words for an ending it did not show, the hint, and the note the console printed about it,
// which ends the report's log.
struct ReportedEnding {
    QString title;
    QString message;
    QString hint;
    QString note;
};

// Where a write's report went: its path; or, when none could be written, the folder tried (empty
// when no home folder is known) and the reason.
struct FiledReport {
    QString path;
    QString folderTried;
    QString failure;
};

// Files the report of a write that has ended, from the write's outcome, the port's identity as the
// search for the device found it, and the ending as the front end told it, into the user's report
// folder. Says on the console where it went, or why there is none: a report that cannot be written
// changes nothing of the update, and the front end says so. A report of a usual length is whole on
// return; the rest of a long log's follows a piece per turn of the event loop (ReportPieces), and
// is written at once should the application go first.
FiledReport fileReport(const WriteOutcome &outcome, const PortIdentity &portIdentity,
                       const ReportedEnding &ending);

} // namespace pemora
