#include "stepactions.h"

#include "mystatefulwidgetstate.h"

namespace pemora {

void runStepAction(MyStatefulWidgetState &state, qint64 step) {
    Q_UNUSED(state);
    Q_UNUSED(step);
}

} // namespace pemora
