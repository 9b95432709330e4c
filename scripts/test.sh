#!/usr/bin/env bash
# Sets up the machine when needed, builds, and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cd "${PEMORA_BUILD_DIR:-$root/build}"
# Four at a time on two cores: most tests wait on real time (avrdude's own timeouts against the
# simulated device, a screen reader's pace) and use a fraction of a processor; the longest start
# first (tests/CMakeLists.txt, pemora_test_cost).
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel 4
