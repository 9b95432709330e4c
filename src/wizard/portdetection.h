#pragma once

namespace pemora {

class MyStatefulWidgetState;

// The snapshot of the serial ports taken before the device is plugged in.
void takePortsBefore(MyStatefulWidgetState &state);

// Takes the second snapshot and, when exactly one port more is present, makes the new one the
// device's port; otherwise disables the next button.
//
// Both throw what listing or probing the ports throws, which ends the press; the page then
// shows why in portNotice. A press that gets through clears the notice.
void detectDevicePort(MyStatefulWidgetState &state);

} // namespace pemora
