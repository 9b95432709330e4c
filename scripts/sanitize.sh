#!/usr/bin/env bash
# Builds the program and all its tests with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (GCC) in a build directory of their own, and runs the whole test suite
# there, the end-to-end tests with the real avrdude included. The first error a sanitizer finds
# ends the test program that hit it, with the report on its standard error.
# Usage: scripts/sanitize.sh [ctest arguments...]   (for example -R tst_versioncheck)
# The build directory is PEMORA_SANITIZE_BUILD_DIR (default: build-sanitize/).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${PEMORA_SANITIZE_BUILD_DIR:-$root/build-sanitize}

# Set before the build, too: the build runs the instrumented payload encryption tool.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0
# The write stress test goes through this many updates per run here, more than in the plain suite
# and still within a few minutes.
export PEMORA_STRESS_UPDATES=${PEMORA_STRESS_UPDATES:-30}

started=$SECONDS
PEMORA_BUILD_DIR=$build_dir "$root/scripts/setup.sh" -DPEMORA_SANITIZE=ON
echo "Sanitized build ready after $((SECONDS - started)) s"

cd "$build_dir"
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel 2 "$@" || status=$?
echo "Sanitized build and test run took $((SECONDS - started)) s"
exit "$status"
