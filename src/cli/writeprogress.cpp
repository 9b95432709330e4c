#include "writeprogress.h"

#include "wizard/wizardtexts.h"

#include <algorithm>

namespace pemora::cli {

bool WriteProgress::take(const AvrdudeProgress &progress) {
    const QString before = line();
    if (!writingBegun() && progress.syncAttempt) {
        m_attempt = *progress.syncAttempt;
        enter(Phase::Waiting);
    }
    // The chunk's marks after a phase's first word belong to that phase.
    qsizetype marksFrom = 0;
    if (progress.writingStarted && !writingBegun()) {
        enter(Phase::Writing);
        marksFrom = progress.text.indexOf(QStringLiteral("Writing"));
    }
    if (progress.readingStarted && m_phase == Phase::Writing) {
        enter(Phase::Verifying);
        marksFrom = progress.text.lastIndexOf(QStringLiteral("Reading"));
    }
    if (writingBegun() && progress.progressMark) {
        const auto marks = static_cast<int>(progress.text.mid(marksFrom).count(u'#'));
        m_marks = std::min(marksPerPhase, m_marks + marks);
    }
    return line() != before;
}

void WriteProgress::enter(Phase phase) {
    m_phase = phase;
    m_marks = 0;
}

QString WriteProgress::line() const {
    switch (m_phase) {
    case Phase::Starting:
        return QString();
    case Phase::Waiting:
        return texts::cliWaitingPhase.arg(m_attempt.number).arg(m_attempt.of);
    case Phase::Writing:
        return QStringLiteral("%1 %2%").arg(texts::cliWritingPhase).arg(percent(), 3);
    case Phase::Verifying:
        return QStringLiteral("%1 %2%").arg(texts::cliVerifyingPhase).arg(percent(), 3);
    }
    return QString();
}

} // namespace pemora::cli
