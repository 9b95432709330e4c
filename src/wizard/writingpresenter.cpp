#include "writingpresenter.h"

#include "common/console.h"
#include "wizardflow.h"
#include "wizardtexts.h"
#include "write/firmwarewriter.h"

#include <utility>

namespace pemora {

namespace {

constexpr qsizetype longestDots = 5;
constexpr double writingStartedRatio = 0.5;
constexpr double progressMarkStep = 0.01;

// The group most distributions give the serial ports when the owner cannot be read.
const QString usualPortGroup = QStringLiteral("dialout");

QString failureMessageFor(AvrdudeResult result) {
    using namespace texts;
    switch (result) {
    case AvrdudeResult::UsbConnectionLost:
        return usbConnectionLostMessage;
    case AvrdudeResult::AvrdudeTooOld:
        return avrdudeTooOldMessage;
    case AvrdudeResult::DeviceNotAnswering:
        return deviceNotAnsweringMessage;
    case AvrdudeResult::Succeeded:
    case AvrdudeResult::Failed:
        break;
    }
    return startOverMessage;
}

void sendBack(WizardState &state, const QString &title, const QString &message) {
    state.writeHeaderText = title;
    state.writeMessage = message;
    state.backEnabled = true;
}

} // namespace

void WritingPresenter::showStarting() {
    m_wizard.update([](WizardState &state) {
        state.writeOutcome.reset();
        state.writeHeaderText = texts::writingTitle;
        state.writeHint.clear();
        state.nextEnabled = false;
        state.backEnabled = false;
    });
}

void WritingPresenter::showStartFailed() {
    // The message asks for "戻る", so it must be there to press.
    m_wizard.update([](WizardState &state) {
        sendBack(state, texts::errorTitle, texts::couldNotStartMessage);
    });
}

void WritingPresenter::beginWrite() {
    m_dots = QStringLiteral(".");
    m_verifying = false;
    m_waitingShown = false;
    m_wizard.update([](WizardState &state) { state.writePhase = WritePhase::BeforeWriting; });
}

bool WritingPresenter::writingBegun() const {
    return m_wizard.state().writePhase == WritePhase::Writing;
}

void WritingPresenter::showNotRunnable() {
    m_wizard.update(
        [](WizardState &state) { sendBack(state, texts::errorTitle, texts::startOverMessage); });
}

void WritingPresenter::showAskingForPortAccess() {
    m_wizard.update(
        [](WizardState &state) { state.writeMessage = texts::authenticationDialogMessage; });
}

void WritingPresenter::showPortAccessAnswered() {
    m_wizard.update([](WizardState &state) {
        if (state.writeMessage == texts::authenticationDialogMessage)
            state.writeMessage.clear();
    });
}

void WritingPresenter::showProgress(const AvrdudeProgress &progress) {
    // The log box shows the writer's log as it grows.
    m_wizard.requestRefresh();
    if (progress.syncAttempt && !writingBegun() && !progress.writingStarted)
        showWaitingForDevice(*progress.syncAttempt);
    if (progress.writingStarted) {
        // The device has answered: the wait, and the way back out of it, are over.
        const bool waitShown = std::exchange(m_waitingShown, false);
        m_wizard.update([waitShown](WizardState &state) {
            state.writePhase = WritePhase::Writing;
            state.progressRatio = writingStartedRatio;
            state.backEnabled = false;
            if (waitShown)
                state.writeMessage.clear();
        });
    }
    if (progress.readingStarted && writingBegun() && !m_verifying) {
        m_verifying = true;
        m_wizard.update([this](WizardState &state) { state.writeMessage = statusLine(); });
    }
    if (progress.progressMark) {
        m_dots.append(u'.');
        if (m_dots.size() > longestDots)
            m_dots = QStringLiteral(".");
        m_wizard.update([this](WizardState &state) {
            state.progressRatio += progressMarkStep;
            state.writeMessage = statusLine();
        });
    }
}

void WritingPresenter::showWaitingForDevice(const SyncAttempt &attempt) {
    m_waitingShown = true;
    m_wizard.update([&attempt](WizardState &state) {
        state.writeMessage = texts::waitingForDeviceMessage.arg(attempt.number).arg(attempt.of);
        state.backEnabled = true;
    });
}

QString WritingPresenter::statusLine() const {
    return (m_verifying ? texts::verifyingMessage : texts::writingMessage) + m_dots;
}

QString WritingPresenter::showOutcome(const WriteOutcome &outcome) {
    using namespace texts;
    using Ending = WriteOutcome::Ending;
    m_wizard.update([](WizardState &state) { state.writePhase = WritePhase::None; });
    switch (outcome.ending) {
    case Ending::AvrdudeExited:
        return showVerdict(outcome);
    case Ending::PortGone:
        showFailure(outcome, failedTitle, usbConnectionLostMessage);
        break;
    case Ending::Silent:
        showFailure(outcome, failedTitle, deviceNotAnsweringMessage);
        break;
    case Ending::Stopped:
        // Whoever stopped it has left the page already; only the record remains.
        m_wizard.update([&outcome](WizardState &state) { state.writeOutcome = outcome; });
        break;
    case Ending::NoPlaceToRunPrograms:
        showFailure(outcome, failedTitle, noPlaceToRunProgramsMessage);
        break;
    case Ending::NoPort:
    case Ending::Early:
        showFailure(outcome, errorTitle, startOverMessage);
        break;
    }
    return outcome.note;
}

void WritingPresenter::showFailure(const WriteOutcome &outcome, const QString &title,
                                   const QString &message) {
    m_wizard.update([&](WizardState &state) {
        state.writeOutcome = outcome;
        sendBack(state, title, message);
    });
}

QString WritingPresenter::showVerdict(const WriteOutcome &outcome) {
    const QString hint = hintFor(outcome.avrdude.cause, outcome.portGroup, outcome.portGrantable);
    const bool succeeded = outcome.avrdude.result == AvrdudeResult::Succeeded;
    m_wizard.update([&](WizardState &state) {
        state.writeOutcome = outcome;
        if (succeeded) {
            state.writeHeaderText = texts::doneTitle;
            state.writeMessage = texts::doneMessage;
            state.nextEnabled = true;
            return;
        }
        state.writeHint = hint;
        sendBack(state, texts::failedTitle, failureMessageFor(outcome.avrdude.result));
    });
    if (!hint.isEmpty())
        debugLine(QStringLiteral("Hint: ") + hint);
    const QString note = succeeded ? QStringLiteral("Upload firmware. Done.")
                                   : QStringLiteral("Upload firmware. Failed (avrdude's exit "
                                                    "status %1).")
                                         .arg(outcome.exitCode);
    debugLine(note);
    return note;
}

QString WritingPresenter::hintFor(FailureCause cause, const QString &portGroup,
                                  bool portGrantable) {
    switch (cause) {
    case FailureCause::PortPermissionDenied:
        if (portGroup.isEmpty())
            return texts::permissionHint.arg(usualPortGroup);
        if (!portGrantable)
            return texts::administratorPortPermissionHint;
        return texts::permissionHint.arg(portGroup);
    case FailureCause::PortBusy:
        return texts::busyHint;
    case FailureCause::PortMissing:
        return texts::missingHint;
    case FailureCause::VerificationMismatch:
        return texts::verificationHint;
    case FailureCause::None:
        break;
    }
    return {};
}

} // namespace pemora
