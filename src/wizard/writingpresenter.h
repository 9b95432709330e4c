#pragma once

#include "device/avrdudeoutput.h"

#include <QString>

namespace pemora {

class WizardState;

// Turns what the write learns into what the writing page shows: titles, status lines, the log,
// the progress ring, the buttons and the hint. The words themselves are in writingtexts.h.
class WritingPresenter {
public:
    explicit WritingPresenter(WizardState &state) : m_state(state) {}

    // Before the write starts: a fresh log, the "writing" title and both buttons disabled. Set
    // directly; the advance to the writing page redraws.
    void showStarting();

    // The write could not even be started: the user is sent back.
    void showStartFailed();

    // No port to write to: the log says so and the user is sent back.
    void showNoPort();

    // avrdude could not be made runnable; the write goes on and may still succeed.
    void showNotRunnable();

    // A chunk of avrdude's output: the log grows, "Writing" moves the ring to the middle, and each
    // chunk with progress marks moves it on and cycles the dots of the status line. Once the
    // write has begun, reading means verifying, and the status line says so.
    void showProgress(const AvrdudeProgress &progress);

    // avrdude has ended. portGroup is the group owning the port's device file, for the hint; empty
    // when unknown.
    void showOutcome(int exitCode, const AvrdudeOutcome &outcome, const QString &portGroup);

    // The write ended before avrdude could decide: the reason goes into the log on a line of its
    // own and onto the console, and the user is sent back.
    void showEarlyEnd(const QString &reason);

    // The hint below a failed write's texts for what caused the failure; empty for none.
    static QString hintFor(FailureCause cause, const QString &portGroup);

private:
    // The status line while avrdude writes or verifies, with the dots of the latest mark.
    QString statusLine() const;
    void sendBack(const QString &title, const QString &message);

    WizardState &m_state;
    QString m_dots = QStringLiteral(".");
    bool m_writingBegun = false;
    bool m_verifying = false;
};

} // namespace pemora
