#!/usr/bin/env bash
# Sets up the machine when needed, builds, and starts the updater.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
exec "${PEMORA_BUILD_DIR:-$root/build}/src/pemora01-updater"
