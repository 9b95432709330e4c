#pragma once

#include <QtGlobal>

namespace pemora {

class MyStatefulWidgetState;

// The work the next button does on each step before the wizard advances. An error thrown here
// ends the press without the advance.
void runStepAction(MyStatefulWidgetState &state, qint64 step);

} // namespace pemora
