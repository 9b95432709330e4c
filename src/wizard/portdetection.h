#pragma once

namespace pemora {

class PortAbsence;
class WizardFlow;

// The looks at the serial ports that find the device's port.
//
// Each throws what listing or probing the ports throws, which ends the press or the search; the
// page then shows why in portNotice. A press that gets through clears the notice.

// The snapshot of the serial ports taken before the device is plugged in.
void takePortsBefore(WizardFlow &wizard);

// Takes the second snapshot and, when exactly one port more is present, makes the new one the
// device's port. Otherwise the port may still be on its way, and the wizard goes on looking for
// it (DevicePortSearch) before it moves on.
void detectDevicePort(WizardFlow &wizard);

// One more look after the press: takes the ports present now as the second snapshot and, when
// exactly one port more is present, makes the new one the device's port. Whether it did.
bool lookAgainForDevicePort(WizardFlow &wizard);

// The same look made while the detection page watches, where a port of the first snapshot that
// absence takes for unplugged (the device, plugged in too early and pulled out since) leaves it,
// so that plugging it in again makes it new.
bool watchForDevicePort(WizardFlow &wizard, PortAbsence &absence);

} // namespace pemora
