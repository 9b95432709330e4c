#pragma once

namespace pemora {

class MyStatefulWidgetState;

// The snapshot of the serial ports taken before the device is plugged in.
void takePortsBefore(MyStatefulWidgetState &state);

// Takes the second snapshot and, when exactly one port more is present, makes the new one the
// device's port; otherwise disables the next button.
void detectDevicePort(MyStatefulWidgetState &state);

} // namespace pemora
