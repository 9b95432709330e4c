#pragma once

#include <QDateTime>

namespace pemora {

class WizardFlow;

// Leaves a report of every write for support, with what the writing page showed once the write had
// ended. A report that cannot be written changes nothing of the update: a DEBUG line says why and
// the page names no report.
class WriteReporter {
public:
    explicit WriteReporter(WizardFlow &wizard) : m_wizard(wizard) {}

    // A write has begun: its start time, and no report named until it has one of its own.
    void beginWrite();

    // The write has ended and the state holds the verdict the page shows.
    void fileReport();

private:
    WizardFlow &m_wizard;
    QDateTime m_started;
};

} // namespace pemora
