#pragma once

#include "avrdude/avrdudeoutput.h"

#include <QString>
#include <QStringList>

namespace pemora::cli {

// How far avrdude has come, from its error output: its tries to reach the device, then the flash
// write and the read-back that verifies it, each counted in percent by avrdude's fifty "#" marks.
class WriteProgress {
public:
    enum class Phase { Starting, Waiting, Writing, Verifying };

    // Takes one chunk in; the lines it passed through, in order, each a change from the one
    // before: the write's last percent still shows when the verification begins in the same chunk.
    QStringList take(const AvrdudeProgress &progress);

    Phase phase() const { return m_phase; }
    int percent() const { return m_marks * 2; }
    // "待機（3/10）", "書き込み  42%", "検証 100%"; empty before avrdude has said anything of them.
    QString line() const;
    // Whether avrdude may have begun to write the flash.
    bool writingBegun() const { return m_phase == Phase::Writing || m_phase == Phase::Verifying; }

private:
    void enter(Phase phase);
    void addMarks(QStringView text);

    static constexpr int marksPerPhase = 50;

    Phase m_phase = Phase::Starting;
    SyncAttempt m_attempt;
    int m_marks = 0;
};

} // namespace pemora::cli
