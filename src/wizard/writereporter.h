#pragma once

#include <QDateTime>
#include <QString>

namespace pemora {

class WizardFlow;

// How a report tells the way a write ended: the title and message the writing page showed, or the
// wizard's own words for an ending the page did not show, the hint, and the note the console
// printed about it, which ends the report's log.
struct ReportedEnding {
    QString title;
    QString message;
    QString hint;
    QString note;
};

// Leaves a report of every write for support once the write has ended. A report that cannot be
// written changes nothing of the update: a DEBUG line says why and the page names no report.
class WriteReporter {
public:
    explicit WriteReporter(WizardFlow &wizard) : m_wizard(wizard) {}

    // A write has begun: its start time, and no report named until it has one of its own.
    void beginWrite();

    // The write has ended, as ending tells.
    void fileReport(const ReportedEnding &ending);

private:
    WizardFlow &m_wizard;
    QDateTime m_started;
};

} // namespace pemora
