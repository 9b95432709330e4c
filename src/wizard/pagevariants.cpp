/*
 * Chooses the variant of the detection and writing pages, and picks the writing page's title and
 * result line through one shared test, so the two lines cannot disagree about the variant.
 */
#include "pagevariants.h"

#include "wizardstate.h"
#include "wizardtexts.h"
#include "write/firmwarewriter.h"

namespace pemora {

DetectionVariant detectionVariant(const QStringList &portsBefore, const QStringList &portsAfter) {
    // With two ports before, three after give Success, while two or four give Failure.
    return portsAfter.size() == portsBefore.size() + 1 ? DetectionVariant::Success
                                                       : DetectionVariant::Failure;
}

WritingVariant writingVariant(const std::optional<WriteOutcome> &outcome) {
    return outcome && outcome->avrdudeFailed() ? WritingVariant::Failure : WritingVariant::Normal;
}

namespace {

bool showsFailure(const WizardState &state) {
    return writingVariant(state.writeOutcome) == WritingVariant::Failure;
}

} // namespace

QString writingPageTitle(const WizardState &state) {
    // In the failure variant the fixed title stands in for whatever writeHeaderText holds.
    return showsFailure(state) ? texts::failureTitle : state.writeHeaderText;
}

QString writingPageResult(const WizardState &state) {
    return showsFailure(state) ? texts::failureResult : state.writeMessage;
}

} // namespace pemora
