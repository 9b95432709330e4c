#pragma once

#include "steps.h"

#include <QList>

namespace pemora {

// One element of the button row, from left to right.
struct StepperElement {
    enum class Kind { Gap, Next, Back, Finish };

    Kind kind;
    bool enabled = true;

    friend bool operator==(const StepperElement &, const StepperElement &) = default;
};

// The width of the empty box between buttons.
inline constexpr int stepperGapWidth = 10;

// The elements of the button row of a step. "Back" on the writing step follows backEnabled,
// on earlier steps it is always enabled.
QList<StepperElement> buildStepperButtons(Step step, bool nextEnabled, bool backEnabled);

// Whether the row of that step offers an enabled button of that kind: a press of a button that
// is missing or disabled does nothing.
bool stepperButtonEnabled(StepperElement::Kind kind, Step step, bool nextEnabled, bool backEnabled);

} // namespace pemora
