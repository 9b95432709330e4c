#include "writereporter.h"

#include "common/console.h"
#include "common/error.h"
#include "pagevariants.h"
#include "payload/versioncheck.h"
#include "report/writereport.h"
#include "wizardflow.h"
#include "write/firmwarewriter.h"

namespace pemora {

void WriteReporter::beginWrite() {
    m_started = QDateTime::currentDateTime();
    m_wizard.update([](WizardState &state) { state.reportPath.clear(); });
}

void WriteReporter::fileReport() {
    const WizardState &state = m_wizard.state();
    const FirmwareWriter &writer = m_wizard.writer();
    WriteReport report;
    report.started = m_started;
    report.ended = QDateTime::currentDateTime();
    report.system = currentSystemFacts();
    report.firmwareVersion = firmwareVersionIn(firmwareAssetName).value_or(QString());
    report.port = state.devicePort;
    report.portIdentity = state.devicePortIdentity;
    report.avrdudeWords = writer.avrdudeWords();
    report.log = writer.log().text();
    report.exitStatus = writer.exitCode();
    report.title = writingPageTitle(state);
    report.message = writingPageResult(state);
    report.hint = state.writeHint;
    try {
        const QString path = saveReport(report);
        debugLine(QStringLiteral("Write report: ") + withHomeAsTilde(path));
        m_wizard.update([&path](WizardState &changed) { changed.reportPath = path; });
    } catch (const Error &error) {
        debugLine(QStringLiteral("No write report: ") + error.message());
    }
}

} // namespace pemora
