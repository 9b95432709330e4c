#include "writingpresenter.h"

#include "common/console.h"
#include "common/sharedvariables.h"
#include "wizardstate.h"
#include "writingtexts.h"

namespace pemora {

namespace {

constexpr qsizetype longestDots = 5;
constexpr double writingStartedRatio = 0.5;
constexpr double progressMarkStep = 0.01;

// The group most distributions give the serial ports when the owner cannot be read.
const QString usualPortGroup = QStringLiteral("dialout");

QString failureMessageFor(AvrdudeResult result) {
    using namespace writingtexts;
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

} // namespace

void WritingPresenter::showStarting() {
    avrdudeLog.clear();
    avrdudeReturnCode.clear();
    m_state.writeHeaderText = writingtexts::writingTitle;
    m_state.writeHint.clear();
    m_state.nextEnabled = false;
    m_state.backEnabled = false;
}

void WritingPresenter::showStartFailed() {
    // The message asks for "戻る", so it must be there to press.
    m_state.setState(
        [this] { sendBack(writingtexts::errorTitle, writingtexts::couldNotStartMessage); });
}

void WritingPresenter::showNoPort() {
    m_state.setState([this] {
        avrdudeLog.assign(writingtexts::noPortLog);
        sendBack(writingtexts::errorTitle, writingtexts::startOverMessage);
    });
}

void WritingPresenter::showNotRunnable() {
    m_state.setState(
        [this] { sendBack(writingtexts::errorTitle, writingtexts::startOverMessage); });
}

void WritingPresenter::showProgress(const AvrdudeProgress &progress) {
    m_state.setState([&] { avrdudeLog.append(progress.text); });
    if (progress.writingStarted) {
        m_writingBegun = true;
        m_state.setState([this] { m_state.progressRatio = writingStartedRatio; });
    }
    if (progress.readingStarted && m_writingBegun && !m_verifying) {
        m_verifying = true;
        m_state.setState([this] { m_state.writeMessage = statusLine(); });
    }
    if (progress.progressMark) {
        m_dots.append(u'.');
        if (m_dots.size() > longestDots)
            m_dots = QStringLiteral(".");
        m_state.setState([this] {
            m_state.progressRatio += progressMarkStep;
            m_state.writeMessage = statusLine();
        });
    }
}

QString WritingPresenter::statusLine() const {
    return (m_verifying ? writingtexts::verifyingMessage : writingtexts::writingMessage) + m_dots;
}

void WritingPresenter::showOutcome(int exitCode, const AvrdudeOutcome &outcome,
                                   const QString &portGroup) {
    const QString hint = hintFor(outcome.cause, portGroup);
    m_state.setState([&] {
        avrdudeReturnCode = QString::number(exitCode);
        avrdudeLog.append(QStringLiteral("\nReturn Code:") + avrdudeReturnCode);
        if (outcome.result == AvrdudeResult::Succeeded) {
            m_state.writeHeaderText = writingtexts::doneTitle;
            m_state.writeMessage = writingtexts::doneMessage;
            m_state.nextEnabled = true;
            debugLine(QStringLiteral("Upload firmware. Done."));
            return;
        }
        m_state.writeHint = hint;
        sendBack(writingtexts::failedTitle, failureMessageFor(outcome.result));
    });
    if (!hint.isEmpty())
        debugLine(QStringLiteral("Hint: ") + hint);
}

void WritingPresenter::showEarlyEnd(const QString &reason) {
    debugLine(QStringLiteral("The write ended early: ") + reason);
    m_state.setState([&] {
        if (!avrdudeLog.text().isEmpty() && !avrdudeLog.text().endsWith(u'\n'))
            avrdudeLog.append(QStringLiteral("\n"));
        avrdudeLog.append(reason);
        sendBack(writingtexts::errorTitle, writingtexts::startOverMessage);
    });
}

QString WritingPresenter::hintFor(FailureCause cause, const QString &portGroup) {
    switch (cause) {
    case FailureCause::PortPermissionDenied:
        return writingtexts::permissionHint.arg(portGroup.isEmpty() ? usualPortGroup : portGroup);
    case FailureCause::PortBusy:
        return writingtexts::busyHint;
    case FailureCause::PortMissing:
        return writingtexts::missingHint;
    case FailureCause::VerificationMismatch:
        return writingtexts::verificationHint;
    case FailureCause::None:
        break;
    }
    return {};
}

void WritingPresenter::sendBack(const QString &title, const QString &message) {
    m_state.writeHeaderText = title;
    m_state.writeMessage = message;
    m_state.backEnabled = true;
}

} // namespace pemora
