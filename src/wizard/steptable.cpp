// The step table: one row per step, in the order the user goes through them.

#include "steps.h"
#include "wizardtexts.h"

namespace pemora {

const std::array<StepDefinition, stepCount> &stepTable() {
    static const std::array<StepDefinition, stepCount> table{{
        {Step::Introduction, texts::introductionStep, StepButtons::Next},
        {Step::Preparation, texts::preparationStep, StepButtons::BackAndNext},
        {Step::Connection, texts::connectionStep, StepButtons::BackAndNext},
        {Step::Detection, texts::detectionStep, StepButtons::BackAndNext},
        // The next button is enabled only by a successful write, and then just advances.
        {Step::Writing, texts::writingStep, StepButtons::BackWhenAllowedAndNext},
        {Step::End, texts::endStep, StepButtons::Finish},
    }};
    return table;
}

} // namespace pemora
