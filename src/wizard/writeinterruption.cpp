/*
 * Turns the record of how a write was left into the title, message and console note that describe
 * it; the hint stays empty in each ending. endingOf first picks the way out, then asks how far the
 * flash had got, so a quit and a signal share three helpers, one per stage. The caller supplies
 * the opening of the note, which names the cause, and the helper adds what that means for the
 * firmware. settledWriteNote stands apart, for a write left when avrdude's verdict already holds.
 */
#include "writeinterruption.h"

#include "wizardtexts.h"

namespace pemora {

namespace {

const QString nothingWrittenNote = QStringLiteral("the write is stopped; nothing was written.");
const QString notCompletelyWrittenNote =
    QStringLiteral("the write is interrupted and the firmware is not completely written. Update "
                   "the Pemora01 again.");
const QString writtenNotVerifiedNote =
    QStringLiteral("the verification is interrupted: the firmware is completely written but not "
                   "verified. Update the Pemora01 again to verify it.");

// The two halves of the note are joined as they are, so noteOpening must bring its own colon and
// space: "SIGTERM received before avrdude began writing: " runs straight into "the write is
// stopped; nothing was written."
ReportedEnding beforeWriting(const QString &message, const QString &noteOpening) {
    return {texts::stoppedTitle, message, {}, noteOpening + nothingWrittenNote};
}

ReportedEnding duringWriting(const QString &message, const QString &noteOpening) {
    return {texts::interruptedTitle, message, {}, noteOpening + notCompletelyWrittenNote};
}

ReportedEnding duringVerification(const QString &message, const QString &noteOpening) {
    return {texts::writtenNotVerifiedTitle, message, {}, noteOpening + writtenNotVerifiedNote};
}

} // namespace

// Any way other than Signal reads as a closed window here, BackButton included.
QString settledWriteNote(const WriteInterruption &interruption) {
    const QString how = interruption.way == WriteInterruption::Way::Signal
                            ? interruption.signalName + QStringLiteral(" received")
                            : QStringLiteral("Window closed");
    return how + QStringLiteral(" once avrdude had verified the flash or ended: nothing is "
                                "interrupted, and the write ends with avrdude's verdict.");
}

ReportedEnding endingOf(const WriteInterruption &interruption) {
    using Way = WriteInterruption::Way;
    using namespace texts;
    const QString &name = interruption.signalName;
    switch (interruption.way) {
    case Way::BackButton:
        // Back is offered only before the write begins.
        return {stoppedTitle,
                backDuringTheWaitMessage,
                {},
                QStringLiteral("Back button clicked while avrdude waits for the device: avrdude "
                               "is stopped; nothing was written.")};
    case Way::Quitting:
        // writingBegun is asked first, so flashWritten counts only once writing has begun. A
        // default WriteInterruption (Quitting, begun, not written) falls through to duringWriting,
        // the cautious answer: the firmware counts as incomplete unless the caller knows better.
        if (!interruption.writingBegun)
            return beforeWriting(quitBeforeWritingMessage,
                                 QStringLiteral("Window closed before avrdude began writing: "));
        if (interruption.flashWritten)
            return duringVerification(quitDuringVerificationMessage,
                                      QStringLiteral("Quit chosen during the verification: "));
        return duringWriting(quitDuringWritingMessage,
                             QStringLiteral("Quit chosen during the write: "));
    case Way::Signal:
        if (!interruption.writingBegun)
            return beforeWriting(
                signalBeforeWritingMessage.arg(name),
                QStringLiteral("%1 received before avrdude began writing: ").arg(name));
        if (interruption.flashWritten)
            return duringVerification(
                signalDuringVerificationMessage.arg(name),
                QStringLiteral("%1 received during the verification: ").arg(name));
        return duringWriting(signalDuringWritingMessage.arg(name),
                             QStringLiteral("%1 received during the write: ").arg(name));
    }
    // Each way returns above, so this is reached only by a value outside the enum; it yields an
    // ending with four empty texts.
    return {};
}

} // namespace pemora
