#pragma once

namespace pemora {

class WizardState;

// The snapshot of the serial ports taken before the device is plugged in.
void takePortsBefore(WizardState &state);

// Takes the second snapshot and, when exactly one port more is present, makes the new one the
// device's port; otherwise disables the next button.
//
// Both throw what listing or probing the ports throws, which ends the press; the page then
// shows why in portNotice. A press that gets through clears the notice.
void detectDevicePort(WizardState &state);

} // namespace pemora
