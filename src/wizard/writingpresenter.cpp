/*
 * Translates the stages of a write into changes of the wizard's state, from which the page's
 * texts, buttons and progress are taken. beginWrite resets the per-write members and must precede
 * the first showProgress; showOutcome closes the write and returns the note about its ending. The
 * phase lives in the store, while the dots, the verifying flag and the waiting flag are kept here
 * between calls.
 */
#include "writingpresenter.h"

#include "common/console.h"
#include "wizardstore.h"
#include "wizardtexts.h"
#include "write/writeoutcome.h"
#include "writeverdict.h"

#include <utility>

namespace pemora {

namespace {

constexpr qsizetype longestDots = 5;
constexpr double writingStartedRatio = 0.5;
constexpr double progressMarkStep = 0.01;

// The hint is left alone, so a caller that wants one sets it separately.
void sendBack(WizardState &state, const QString &title, const QString &message) {
    state.writeHeaderText = title;
    state.writeMessage = message;
    state.backEnabled = true;
}

} // namespace

void WritingPresenter::showStarting() {
    m_store.update([](WizardState &state) {
        state.writeOutcome.reset();
        state.writeHeaderText = texts::writingTitle;
        state.writeHint.clear();
        state.nextEnabled = false;
        state.backEnabled = false;
    });
}

void WritingPresenter::showStartFailed() {
    // The message asks for "戻る", so it must be there to press.
    m_store.update([](WizardState &state) {
        sendBack(state, texts::errorTitle, texts::couldNotStartMessage);
    });
}

void WritingPresenter::beginWrite() {
    m_dots = QStringLiteral(".");
    m_verifying = false;
    m_waitingShown = false;
    m_store.update([](WizardState &state) { state.writePhase = WritePhase::BeforeWriting; });
}

// Reads the phase from the store, so it turns false again as soon as showOutcome sets the phase to
// None; it has to be asked before that.
bool WritingPresenter::writingBegun() const {
    const WritePhase phase = m_store.state().writePhase;
    return phase == WritePhase::Writing || phase == WritePhase::Verifying;
}

void WritingPresenter::showAskingForPortAccess() {
    m_store.update(
        [](WizardState &state) { state.writeMessage = texts::authenticationDialogMessage; });
}

void WritingPresenter::showPortAccessAnswered() {
    m_store.update([](WizardState &state) {
        // Compares the text so that only the dialog's message is removed; a message that has
        // replaced it meanwhile stays.
        if (state.writeMessage == texts::authenticationDialogMessage)
            state.writeMessage.clear();
    });
}

void WritingPresenter::showProgress(const AvrdudeProgress &progress) {
    // The log box shows the writer's log as it grows.
    m_store.requestRefresh();
    // An attempt reported after writing has begun, or together with its start, is ignored;
    // otherwise it would enable Back in the middle of a write.
    if (progress.syncAttempt && !writingBegun() && !progress.writingStarted)
        showWaitingForDevice(*progress.syncAttempt);
    if (progress.writingStarted) {
        // The device has answered: the wait, and the way back out of it, are over.
        const bool waitShown = std::exchange(m_waitingShown, false);
        // The exchange above makes the message go only once, when a wait was really on show; a
        // later report of writing leaves the status line in place.
        m_store.update([waitShown](WizardState &state) {
            state.writePhase = WritePhase::Writing;
            state.progressRatio = writingStartedRatio;
            state.backEnabled = false;
            if (waitShown)
                state.writeMessage.clear();
        });
    }
    // Reading counts as verification only after writing has begun, so an earlier read does not
    // change the phase. Because the writing step comes first, a progress that carries both starts
    // passes through Writing and ends in Verifying.
    if (progress.readingStarted && writingBegun() && !m_verifying) {
        m_verifying = true;
        m_store.update([this](WizardState &state) {
            state.writePhase = WritePhase::Verifying;
            state.writeMessage = statusLine();
        });
    }
    if (progress.progressMark) {
        // The dots run from one to five and start again: four marks take "." to ".....", and the
        // fifth would make six, so it resets to ".". Verification carries on with the dots it
        // finds. Each mark also adds 0.01 to the ratio, so ten marks after the start at 0.5 give
        // about 0.6.
        m_dots.append(u'.');
        if (m_dots.size() > longestDots)
            m_dots = QStringLiteral(".");
        m_store.update([this](WizardState &state) {
            state.progressRatio += progressMarkStep;
            state.writeMessage = statusLine();
        });
    }
}

void WritingPresenter::showWaitingForDevice(const SyncAttempt &attempt) {
    m_waitingShown = true;
    m_store.update([&attempt](WizardState &state) {
        state.writeMessage = texts::waitingForDeviceMessage.arg(attempt.number).arg(attempt.of);
        state.backEnabled = true;
    });
}

QString WritingPresenter::statusLine() const {
    return (m_verifying ? texts::verifyingMessage : texts::writingMessage) + m_dots;
}

QString WritingPresenter::showOutcome(const WriteOutcome &outcome) {
    // The phase is cleared before the verdict is looked at, so a stopped write leaves it too.
    m_store.update([](WizardState &state) { state.writePhase = WritePhase::None; });
    const std::optional<WriteVerdict> verdict = verdictFor(outcome);
    if (!verdict) {
        // Whoever stopped it has left the page already; only the record remains.
        m_store.update([&outcome](WizardState &state) { state.writeOutcome = outcome; });
        return outcome.note;
    }
    m_store.update([&](WizardState &state) {
        state.writeOutcome = outcome;
        state.writeHeaderText = verdict->title;
        state.writeMessage = verdict->message;
        // Success opens only the way on: Back stays as it was, and the hint stays empty from
        // showStarting.
        if (verdict->succeeded) {
            state.nextEnabled = true;
            return;
        }
        state.writeHint = verdict->hint;
        state.backEnabled = true;
    });
    if (!verdict->hint.isEmpty())
        debugLine(QStringLiteral("Hint: ") + verdict->hint);
    // The write told the other endings itself.
    if (outcome.ending == WriteOutcome::Ending::AvrdudeExited)
        debugLine(verdict->note);
    return verdict->note;
}

} // namespace pemora
