/*
 * Looks a step up by its position, so the table's rows must keep the enum's order.
 */
#include "steps.h"

namespace pemora {

const StepDefinition &stepDefinition(Step step) {
    return stepTable().at(std::size_t(stepIndex(step)));
}

QString pageNumber(Step step) {
    return QString::number(stepIndex(step) + 1);
}

} // namespace pemora
