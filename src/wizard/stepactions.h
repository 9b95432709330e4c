#pragma once

#include "steps.h"

namespace pemora {

class WizardState;

// The work the next button does on each step before the wizard advances. An error thrown here
// ends the press without the advance.
void runStepAction(WizardState &state, Step step);

} // namespace pemora
