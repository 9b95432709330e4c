#!/usr/bin/env bash
# Installs the Debian packages that are missing (and nothing else), then configures and builds.
# Usage: scripts/setup.sh [extra cmake arguments...]
# The build directory is PEMORA_BUILD_DIR (default: build/); extra packages to install can be
# named in PEMORA_EXTRA_PACKAGES (space-separated), for builds that need more tools; PEMORA_TARGETS
# (space-separated) builds only those targets and what they need instead of everything.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${PEMORA_BUILD_DIR:-$root/build}

# shellcheck disable=SC2086 # one word per package
"$root/scripts/install-packages.sh" ${PEMORA_EXTRA_PACKAGES:-}

if [ ! -f "$build_dir/build.ninja" ] || [ "$#" -gt 0 ]; then
    cmake -S "$root" -B "$build_dir" -G Ninja "$@"
fi
targets=()
for target in ${PEMORA_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$build_dir" "${targets[@]}"
