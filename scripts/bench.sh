#!/usr/bin/env bash
# Sets up the machine when needed, builds the benchmarks and runs each of them, printing their
# figures. They assert nothing; CI runs them so that the figures are seen at every change.
# Usage: scripts/bench.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PEMORA_BUILD_DIR:-$root/build}
PEMORA_TARGETS=benchmarks "$root/scripts/setup.sh"
bench=$build/benchmarks

echo "== The write (bench_write)"
QT_QPA_PLATFORM=offscreen "$bench/bench_write" 3
echo
echo "== The later pages and the log box (bench_pages)"
QT_QPA_PLATFORM=offscreen "$bench/bench_pages" 5
echo
echo "== Event-loop stalls (bench_stalls)"
QT_QPA_PLATFORM=offscreen "$bench/bench_stalls" -silent
echo
echo "== Start-up (bench_startup)"
"$bench/bench_startup" "$build/src/pemora01-updater" "$bench/minimal-window" 9
