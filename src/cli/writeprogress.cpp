#include "writeprogress.h"

#include "wizard/wizardtexts.h"

#include <algorithm>

namespace pemora::cli {

QStringList WriteProgress::take(const AvrdudeProgress &progress) {
    QStringList lines;
    QString shown = line();
    const auto showChange = [&] {
        if (line() != shown)
            lines.append(shown = line());
    };
    // One chunk may tell of several tries; each is shown, as avrdude made them one by one.
    if (!writingBegun() && progress.syncAttempt) {
        const int firstUnshown = m_phase == Phase::Waiting ? m_attempt.number + 1 : 1;
        for (int number = firstUnshown; number <= progress.syncAttempt->number; ++number) {
            m_attempt = {number, progress.syncAttempt->of};
            enter(Phase::Waiting);
            showChange();
        }
    }
    // The chunk's marks after a phase's first word belong to that phase; a busy machine may hand
    // over the write's last marks and the verification's first in one chunk.
    const QString &text = progress.text;
    qsizetype marksFrom = 0;
    // Each phase shows its start, at 0 %, whatever marks the same chunk brings.
    if (progress.writingStarted && !writingBegun()) {
        enter(Phase::Writing);
        showChange();
        marksFrom = text.indexOf(QStringLiteral("Writing"));
    }
    const bool verificationBegins = progress.readingStarted && m_phase == Phase::Writing;
    const qsizetype verificationFrom =
        verificationBegins ? text.lastIndexOf(QStringLiteral("Reading")) : text.size();
    if (writingBegun()) {
        addMarks(QStringView(text).sliced(marksFrom, verificationFrom - marksFrom));
        showChange();
    }
    if (verificationBegins) {
        enter(Phase::Verifying);
        showChange();
        addMarks(QStringView(text).sliced(verificationFrom));
        showChange();
    }
    return lines;
}

void WriteProgress::addMarks(QStringView text) {
    m_marks = std::min(marksPerPhase, m_marks + static_cast<int>(text.count(u'#')));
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
