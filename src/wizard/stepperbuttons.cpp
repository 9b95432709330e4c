#include "stepperbuttons.h"

namespace pemora {

namespace {

constexpr qint64 writingStep = 4;
constexpr qint64 endStep = 5;

} // namespace

QList<StepperElement> buildStepperButtons(qint64 step, bool nextEnabled, bool backEnabled) {
    using Kind = StepperElement::Kind;
    const StepperElement gap{Kind::Gap};
    const StepperElement next{Kind::Next, nextEnabled};
    if (step == 0)
        return {gap, next};
    if (step == endStep)
        return {{Kind::Finish}};
    const StepperElement back{Kind::Back, step == writingStep ? backEnabled : true};
    return {back, gap, next};
}

} // namespace pemora
