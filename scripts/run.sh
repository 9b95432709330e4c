#!/usr/bin/env bash
# Sets up the machine when needed, builds, and starts the updater.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The program and its port access helper alone: the tests wait for scripts/test.sh.
PEMORA_TARGETS="pemora01-updater pemora01-grant-port-access" "$root/scripts/setup.sh"
exec "${PEMORA_BUILD_DIR:-$root/build}/src/pemora01-updater"
