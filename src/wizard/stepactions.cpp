#include "stepactions.h"

#include "mystatefulwidgetstate.h"
#include "portdetection.h"

namespace pemora {

void runStepAction(MyStatefulWidgetState &state, qint64 step) {
    switch (step) {
    case 1:
        takePortsBefore(state);
        break;
    case 2:
        detectDevicePort(state);
        break;
    default:
        break;
    }
}

} // namespace pemora
