#pragma once

#include <QList>
#include <QtGlobal>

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
QList<StepperElement> buildStepperButtons(qint64 step, bool nextEnabled, bool backEnabled);

} // namespace pemora
