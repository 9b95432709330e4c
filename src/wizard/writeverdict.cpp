/*
 * Maps the raw outcome of a write to the texts the user sees. verdictFor sorts by how the write
 * ended; only when avrdude exited by itself does avrdudeVerdictFor look at its result and cause,
 * with hintFor adding advice. The other endings carry no hint and pass on the note already in the
 * outcome. These functions keep no state, so the same outcome gives the same verdict each time.
 */
#include "writeverdict.h"

#include "common/userfolders.h"
#include "wizardtexts.h"

namespace pemora {

namespace {

// The group most distributions give the serial ports when the owner cannot be read.
const QString usualPortGroup = QStringLiteral("dialout");

// Succeeded is listed only to complete the switch, since avrdudeVerdictFor answers it before
// calling here. Failed has no message of its own and gets the general advice to start over.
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

// avrdude's own verdict, from its exit status and its output.
WriteVerdict avrdudeVerdictFor(const WriteOutcome &outcome) {
    using namespace texts;
    if (outcome.avrdude.result == AvrdudeResult::Succeeded)
        return {true, doneTitle, doneMessage, {}, QStringLiteral("Upload firmware. Done.")};
    return {false, failedTitle, failureMessageFor(outcome.avrdude.result),
            hintFor(outcome.avrdude.cause, outcome.portGroup, outcome.portGrantable),
            QStringLiteral("Upload firmware. Failed (avrdude's exit status %1).")
                .arg(outcome.exitStatus.value_or(0))};
}

} // namespace

std::optional<WriteVerdict> verdictFor(const WriteOutcome &outcome) {
    using namespace texts;
    using Ending = WriteOutcome::Ending;
    switch (outcome.ending) {
    case Ending::AvrdudeExited:
        return avrdudeVerdictFor(outcome);
    case Ending::PortGone:
        return WriteVerdict{false, failedTitle, usbConnectionLostMessage, {}, outcome.note};
    case Ending::Silent:
        return WriteVerdict{false, failedTitle, deviceNotAnsweringMessage, {}, outcome.note};
    case Ending::NoPlaceToRunPrograms:
        return WriteVerdict{false, failedTitle, noPlaceToRunProgramsMessage, {}, outcome.note};
    // Leaves the switch for the empty optional below, which callers must check before reading a
    // verdict.
    case Ending::Stopped:
        break;
    case Ending::NoPort:
    case Ending::Early:
        return WriteVerdict{false, errorTitle, startOverMessage, {}, outcome.note};
    }
    return std::nullopt;
}

QString hintFor(FailureCause cause, const QString &portGroup, bool portGrantable) {
    switch (cause) {
    case FailureCause::PortPermissionDenied:
        // Joining a group helps only if that group can be granted. With portGroup "uucp" and
        // portGrantable false the user is sent to the administrator; with it true the hint names
        // "uucp"; with an empty group portGrantable is not considered and the hint names
        // "dialout".
        if (!portGroup.isEmpty() && !portGrantable)
            return texts::administratorPortPermissionHint;
        return texts::permissionHint.arg(groupToJoin(portGroup));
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

QString groupToJoin(const QString &portGroup) {
    return portGroup.isEmpty() ? usualPortGroup : portGroup;
}

// Both values go into one arg call, which replaces the placeholders in a single pass: a folder
// name that happens to contain "%2" is kept as it is and not filled with the reason.
QString reportNotSavedLine(const QString &folderTried, const QString &reason) {
    return folderTried.isEmpty() ? texts::reportNotSavedAnywhere.arg(reason)
                                 : texts::reportNotSaved.arg(withHomeAsTilde(folderTried), reason);
}

} // namespace pemora
