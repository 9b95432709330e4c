/*
 * Gathers the facts of a finished write from the wizard's state, the writer and the system into
 * one report, saves it and publishes its path in the state. beginWrite has to run first for each
 * write: it sets the start time that fileReport copies and clears the path of the previous report.
 */
#include "writereporter.h"

#include "common/console.h"
#include "common/error.h"
#include "common/userfolders.h"
#include "payload/versioncheck.h"
#include "report/writereport.h"
#include "wizardflow.h"
#include "write/firmwarewriter.h"

namespace pemora {

void WriteReporter::beginWrite() {
    m_started = QDateTime::currentDateTime();
    m_wizard.update([](WizardState &state) { state.reportPath.clear(); });
}

void WriteReporter::fileReport(const ReportedEnding &ending) {
    const WizardState &state = m_wizard.state();
    const FirmwareWriter &writer = m_wizard.writer();
    WriteReport report;
    report.started = m_started;
    report.ended = QDateTime::currentDateTime();
    report.system = currentSystemFacts();
    // A name without a recognisable version leaves the field empty and does not stop the report.
    report.firmwareVersion = firmwareVersionIn(firmwareAssetName).value_or(QString());
    report.port = state.devicePort;
    report.portIdentity = state.devicePortIdentity;
    report.avrdudeWords = writer.avrdudeWords();
    // Support reads the log from its end: it closes with what the console said of the ending,
    // which the write may have noted already, above avrdude's return code.
    LogText log = writer.log();
    if (!ending.note.isEmpty())
        log.appendLine(ending.note);
    report.log = log.text();
    report.exitStatus = writer.exitCode();
    report.title = ending.title;
    report.message = ending.message;
    report.hint = ending.hint;
    // The path is published only after saveReport has returned, so after an Error it stays empty,
    // as beginWrite left it. Other exception types pass through to the caller.
    try {
        const QString path = saveReport(report);
        debugLine(QStringLiteral("Write report: ") + withHomeAsTilde(path));
        m_wizard.update([&path](WizardState &changed) { changed.reportPath = path; });
    } catch (const Error &error) {
        debugLine(QStringLiteral("No write report: ") + error.message());
    }
}

} // namespace pemora
