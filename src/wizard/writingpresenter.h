#pragma once

#include "avrdude/avrdudeoutput.h"

#include <QString>

namespace pemora {

class WizardStore;
struct WizardState;
struct WriteOutcome;

// Turns what the write learns into what the writing page shows: titles, status lines, the
// progress ring, the buttons and the hint. The words themselves are in wizardtexts.h.
class WritingPresenter {
public:
    explicit WritingPresenter(WizardStore &store) : m_store(store) {}

    // Before the write starts: no outcome yet, the "writing" title, no hint and both buttons
    // disabled, until the write enables one of them.
    void showStarting();

    // The write could not even be started: the user is sent back.
    void showStartFailed();

    // A write has begun: its status line starts afresh, and nothing is written yet.
    void beginWrite();

    // The write asks for the port through the authentication dialog: the status line asks for
    // the password until the dialog has been answered.
    void showAskingForPortAccess();
    void showPortAccessAnswered();

    // A chunk of avrdude's output: "Writing" moves the ring to the middle, and each chunk with
    // progress marks moves it on and cycles the dots of the status line. Once the write has
    // begun, reading means verifying, and the status line says so. Before it, avrdude's tries to
    // reach the device show in the status line, and the back button may leave the write, which
    // has written nothing yet; "Writing" takes that way back away again.
    void showProgress(const AvrdudeProgress &progress);

    // The write has ended: avrdude's verdict, or the reason it ended before one, with the way on
    // or back. Returns the note printed on the console about how it ended, by the write or here;
    // empty for a write stopped from outside, whose stopper tells.
    QString showOutcome(const WriteOutcome &outcome);

private:
    // The status line while avrdude writes or verifies, with the dots of the latest mark.
    QString statusLine() const;
    bool writingBegun() const;
    void showWaitingForDevice(const SyncAttempt &attempt);

    WizardStore &m_store;
    QString m_dots = QStringLiteral(".");
    bool m_verifying = false;
    // The status line tells of avrdude's tries to reach the device.
    bool m_waitingShown = false;
};

} // namespace pemora
