#pragma once

#include <QStringList>

namespace pemora {

class DevicePortSearch;
class WizardStore;

// The looks at the serial ports that find the device's port.
//
// Each throws what listing or probing the ports throws, which ends the press or the search; the
// page then shows why in portNotice. A press that gets through clears the notice.

// The snapshot of the serial ports taken before the device is plugged in.
void takePortsBefore(WizardStore &store);

// Takes the second snapshot and, when exactly one port more is present, makes the new one the
// device's port. Otherwise the port may still be on its way, and the search goes on looking for it
// before the wizard moves on.
void detectDevicePort(WizardStore &store, DevicePortSearch &search);

// The serial ports present now; when they cannot be listed, the page says why before the error
// leaves.
QStringList listPortsNoticingFailure(WizardStore &store);

// Probes every name of the second snapshot that is new since the first one and makes it the
// device's port in turn, so the last one stays.
void takeNewPortAsDevicePort(WizardStore &store);

} // namespace pemora
