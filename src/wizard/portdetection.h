#pragma once

namespace pemora {

class WizardFlow;

// The two looks at the serial ports that find the device's port.
//
// Both throw what listing or probing the ports throws, which ends the press; the page then shows
// why in portNotice. A press that gets through clears the notice.

// The snapshot of the serial ports taken before the device is plugged in.
void takePortsBefore(WizardFlow &wizard);

// Takes the second snapshot and, when exactly one port more is present, makes the new one the
// device's port; otherwise disables the next button.
void detectDevicePort(WizardFlow &wizard);

} // namespace pemora
