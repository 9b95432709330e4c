#include "portdetection.h"

#include "common/console.h"
#include "device/serialports.h"
#include "mystatefulwidgetstate.h"

namespace pemora {

void takePortsBefore(MyStatefulWidgetState &state) {
    state.setState([&state] {
        state.progressRatio = 0.3;
        state.portsBefore = listPortNames();
    });
}

void detectDevicePort(MyStatefulWidgetState &state) {
    state.setState([&state] {
        state.progressRatio = 0.4;
        state.portsAfter = listPortNames();
    });

    // Only the counts decide: a port that vanished while two appeared still passes.
    if (state.portsAfter.size() - state.portsBefore.size() != 1) {
        // Set directly: the advance that follows this action redraws the page.
        state.nextEnabled = false;
        return;
    }

    for (const QString &name : std::as_const(state.portsAfter)) {
        if (state.portsBefore.contains(name))
            continue;
        state.devicePort = name;
        probePort(name);
    }
    // A name listed twice can pass the count without any new name, leaving the earlier port.
    debugLine(QStringLiteral("Find device ") + state.devicePort.value_or(QString()));
}

} // namespace pemora
