#pragma once

namespace pemora {

class Wizard;

// The work the next button does on the steps that have any, before the wizard advances. An error
// thrown here ends the press without the advance.

// Starts staging the assets without waiting for it, checks the firmware's version (the view opens
// the unsupported-version dialog when it is not supported), and moves the ring on.
void startStagingAndCheckVersion(Wizard &wizard);

// The snapshot of the serial ports taken before the device is plugged in.
void takePortsBefore(Wizard &wizard);

// Takes the second snapshot and, when exactly one port more is present, makes the new one the
// device's port; otherwise disables the next button.
//
// Both snapshots throw what listing or probing the ports throws, which ends the press; the page
// then shows why in portNotice. A press that gets through clears the notice.
void detectDevicePort(Wizard &wizard);

// Readies the writing page and starts the write without waiting for it; the write fills the page.
void startWrite(Wizard &wizard);

} // namespace pemora
