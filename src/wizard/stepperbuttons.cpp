/*
 * Builds a step's button row and judges a press by searching that same row, so the layout and the
 * test for a press follow one set of rules.
 */
#include "stepperbuttons.h"

#include <algorithm>

namespace pemora {

QList<StepperElement> buildStepperButtons(Step step, bool nextEnabled, bool backEnabled) {
    using Kind = StepperElement::Kind;
    const StepperElement gap{Kind::Gap};
    const StepperElement next{Kind::Next, nextEnabled};
    if (step == firstStep)
        return {gap, next};
    if (step == lastStep)
        return {{Kind::Finish}};
    // Only the writing step heeds backEnabled: when it is false, Detection still gets an enabled
    // Back, Writing a disabled one.
    const StepperElement back{Kind::Back, step == Step::Writing ? backEnabled : true};
    return {back, gap, next};
}

bool stepperButtonEnabled(StepperElement::Kind kind, Step step, bool nextEnabled,
                          bool backEnabled) {
    const QList<StepperElement> row = buildStepperButtons(step, nextEnabled, backEnabled);
    return std::any_of(row.begin(), row.end(), [kind](const StepperElement &element) {
        return element.kind == kind && element.enabled;
    });
}

} // namespace pemora
