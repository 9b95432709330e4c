#include "filereport.h"

#include "common/console.h"
#include "common/error.h"
#include "common/logtext.h"
#include "common/userfolders.h"
#include "payload/assetnames.h"
#include "payload/versioncheck.h"
#include "writereport.h"

namespace pemora {

namespace {

WriteReport reportOf(const WriteOutcome &outcome, const PortIdentity &portIdentity,
                     const ReportedEnding &ending) {
    WriteReport report;
    report.started = outcome.started;
    report.ended = outcome.ended;
    report.system = currentSystemFacts();
    report.firmwareVersion = firmwareVersionIn(firmwareAssetName).value_or(QString());
    report.port = outcome.port;
    report.portIdentity = portIdentity;
    report.avrdudeWords = outcome.avrdudeWords;
    // Support reads the log from its end: it closes with what the console said of the ending,
    // which the write may have noted already, above avrdude's return code.
    LogText log;
    log.assign(outcome.log);
    if (!ending.note.isEmpty())
        log.appendLine(ending.note);
    report.log = log.text();
    report.exitStatus = outcome.exitStatus;
    report.title = ending.title;
    report.message = ending.message;
    report.hint = ending.hint;
    return report;
}

} // namespace

QString fileReport(const WriteOutcome &outcome, const PortIdentity &portIdentity,
                   const ReportedEnding &ending) {
    try {
        const QString path = saveReport(reportOf(outcome, portIdentity, ending));
        debugLine(QStringLiteral("Write report: ") + withHomeAsTilde(path));
        return path;
    } catch (const Error &error) {
        debugLine(QStringLiteral("No write report: ") + error.message());
        return {};
    }
}

} // namespace pemora
