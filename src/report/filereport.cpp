#include "filereport.h"

#include "common/console.h"
#include "common/error.h"
#include "common/userfolders.h"
#include "payload/assetnames.h"
#include "payload/versioncheck.h"
#include "writereport.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <memory>

namespace pemora {

namespace {

bool hasLine(const QString &text, const QString &line) {
    if (line.isEmpty())
        return false;
    for (qsizetype at = text.indexOf(line); at >= 0; at = text.indexOf(line, at + 1)) {
        const qsizetype end = at + line.size();
        if ((at == 0 || text.at(at - 1) == u'\n') && (end == text.size() || text.at(end) == u'\n'))
            return true;
    }
    return false;
}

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
    // unless the write noted that already, above avrdude's return code.
    report.log = outcome.log;
    if (!hasLine(outcome.log, ending.note))
        report.logNote = ending.note;
    report.exitStatus = outcome.exitStatus;
    report.title = ending.title;
    report.message = ending.message;
    report.hint = ending.hint;
    return report;
}

void tellNoReport(const Error &error) {
    debugLine(QStringLiteral("No write report: ") + error.message());
}

// Writes the rest of a report a piece per turn of the event loop, so that a long log never holds
// the window up, and goes once it is written; what is left when the application goes is written
// then, at once.
class RestOfReport : public QObject {
public:
    RestOfReport(std::unique_ptr<ReportFile> file, QObject *application)
        : QObject(application), m_file(std::move(file)) {
        m_turn.setInterval(0);
        connect(&m_turn, &QTimer::timeout, this, [this] {
            if (!writeNextPiece())
                deleteLater();
        });
        m_turn.start();
    }
    ~RestOfReport() override {
        while (writeNextPiece()) {
        }
    }

private:
    // Whether pieces are left; one that cannot be written ends the report, and says why.
    bool writeNextPiece() {
        if (!m_file)
            return false;
        try {
            if (m_file->writeNextPiece())
                return true;
        } catch (const Error &error) {
            tellNoReport(error);
        }
        m_file.reset();
        m_turn.stop();
        return false;
    }

    std::unique_ptr<ReportFile> m_file;
    QTimer m_turn;
};

} // namespace

FiledReport fileReport(const WriteOutcome &outcome, const PortIdentity &portIdentity,
                       const ReportedEnding &ending) {
    try {
        auto file = std::make_unique<ReportFile>(reportOf(outcome, portIdentity, ending),
                                                 reportDirectory());
        const QString path = file->path();
        // The first piece holds all of a report of a usual length, which is therefore whole on
        // return.
        if (file->writeNextPiece()) {
            if (QCoreApplication *application = QCoreApplication::instance())
                new RestOfReport(std::move(file), application);
            else
                file->writeRest();
        }
        debugLine(QStringLiteral("Write report: ") + withHomeAsTilde(path));
        return {path, {}, {}};
    } catch (const ReportError &error) {
        tellNoReport(error);
        return {{}, error.folder(), error.reason()};
    } catch (const Error &error) {
        tellNoReport(error);
        return {{}, reportDirectory(), error.message()};
    }
}

} // namespace pemora
