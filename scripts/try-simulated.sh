#!/usr/bin/env bash
# Runs the updater by hand against the simulated device: the fake libserialport lists the ports,
# and the simulated ATmega3208 bootloader on a pseudo-terminal answers avrdude. Needs a display.
# Usage: scripts/try-simulated.sh [normal|silent|disconnect|hangup|stall|badsync|corrupt]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PEMORA_BUILD_DIR:-$root/build}
PEMORA_TARGETS="pemora01-updater pemora01-grant-port-access fakeserialport simbootloader ptyshim" \
    "$root/scripts/setup.sh"

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
device=$build/tests/device

"$device/simdevice/simbootloader" --mode "${1:-normal}" --page-delay-ms 100 \
    --flash-out "$work/flash.bin" --unplug-marker "$work/unplugged" --idle-timeout-ms 600000 \
    > "$work/port" &
until [ -s "$work/port" ]; do sleep 0.1; done
port=$(head -n 1 "$work/port")
echo "/dev/ttyS0" > "$work/ports"

LIBSERIALPORT_PATH=$device/fake/libfakeserialport.so FAKE_SERIALPORT_PORTS=$work/ports \
    FAKE_SERIALPORT_LOG=$work/fake.log LD_PRELOAD=$device/simdevice/libptyshim.so \
    PTYSHIM_UNPLUG_MARKER=$work/unplugged "$build/src/pemora01-updater" &

read -r -p "Press Enter here to plug the simulated Pemora01 in (after 次へ on page 2)... "
echo "$port" >> "$work/ports"
echo "Plugged in as $port. Close the window to end."
wait %2 || true
