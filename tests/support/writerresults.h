#pragma once

#include "wizard/wizardstate.h"

#include <QString>

namespace pemora::test {

// avrdude's exit status in the wizard's last write as its log's last line gives it: empty until
// avrdude has exited.
inline QString returnCodeOf(const WizardState &state) {
    return state.writeOutcome && state.writeOutcome->exitStatus
               ? QString::number(*state.writeOutcome->exitStatus)
               : QString();
}

} // namespace pemora::test
