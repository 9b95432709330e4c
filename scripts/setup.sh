#!/usr/bin/env bash
# Installs the Debian packages that are missing (and nothing else), then configures and builds.
# Usage: scripts/setup.sh [extra cmake arguments...]
# The build directory is PEMORA_BUILD_DIR (default: build/); extra packages to install can be
# named in PEMORA_EXTRA_PACKAGES (space-separated), for builds that need more tools; PEMORA_TARGETS
# (space-separated) builds only those targets and what they need instead of everything. With ccache
# on the PATH (scripts/install-packages.sh installs it) the build goes through it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${PEMORA_BUILD_DIR:-$root/build}

# shellcheck disable=SC2086 # one word per package
"$root/scripts/install-packages.sh" ${PEMORA_EXTRA_PACKAGES:-}

# The compiler cache when the machine has it, so that a second build of the same sources (another
# clone, another build directory, CI after a session) compiles only what changed. Its settings go
# into the build directory with it, so that a later `cmake --build` by hand uses them too:
# paths under the clone's root are hashed as relative ones and the directory the compiler runs in
# not at all (with -g it would be), so that a clone at another path hits; and files that read a
# precompiled header are cached at all (pch_defines, time_macros).
launcher=
if command -v ccache >/dev/null; then
    launcher="env;CCACHE_BASEDIR=$root;CCACHE_NOHASHDIR=1;CCACHE_SLOPPINESS=pch_defines,time_macros;ccache"
fi
cached_launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)

if [ ! -f "$build_dir/build.ninja" ] || [ "$#" -gt 0 ] || [ "$launcher" != "$cached_launcher" ]; then
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER:STRING="$launcher" "$@"
fi
targets=()
for target in ${PEMORA_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$build_dir" "${targets[@]}"
