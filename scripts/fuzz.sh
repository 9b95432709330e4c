#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs each for SECONDS (default 60),
# starting from its committed seed corpus (tests/fuzz/corpus/<target>/). New inputs go into a
# scratch corpus in the build directory, never into the repository; a crash, leak or timeout leaves
# its input in <build dir>/findings/<target>/. Exits non-zero when any target found something.
# Usage: scripts/fuzz.sh [SECONDS]   The build directory is PEMORA_FUZZ_BUILD_DIR
# (default: build-fuzz/).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build_dir=${PEMORA_FUZZ_BUILD_DIR:-$root/build-fuzz}

started=$SECONDS
PEMORA_BUILD_DIR=$build_dir PEMORA_EXTRA_PACKAGES="clang-14 libclang-rt-14-dev" \
    "$root/scripts/setup.sh" -DCMAKE_CXX_COMPILER=clang++-14 -DPEMORA_FUZZ=ON
echo "Fuzz targets built after $((SECONDS - started)) s"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

found=0
summary=()
while read -r name program options; do
    [ -n "$name" ] || continue
    seeds=$root/tests/fuzz/corpus/$name
    corpus=$build_dir/corpus/$name
    findings=$build_dir/findings/$name
    log=$build_dir/logs/$name.log
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    # A working copy of the seeds; inputs found by earlier runs stay beside them.
    if [ -d "$seeds" ]; then cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true; fi
    stamp=$build_dir/logs/$name.started
    touch "$stamp"

    echo "=== $name: fuzzing for $seconds s (log: $log)"
    status=0
    # shellcheck disable=SC2086 # the options are separate words
    "$program" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$findings/" $options "$corpus" </dev/null >"$log" 2>&1 || status=$?

    runs=$(awk '/stat::number_of_executed_units:/ { print $2 }' "$log")
    speed=$(awk '/stat::average_exec_per_sec:/ { print $2 }' "$log")
    mapfile -t new_findings < <(find "$findings" -maxdepth 1 -type f -newer "$stamp" \
        \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
    line="$name: ${runs:-?} runs, ${speed:-?} exec/s, ${#new_findings[@]} findings"
    if ((${#new_findings[@]})) || [ "$status" -ne 0 ]; then
        found=1
        echo "--- $name stopped with status $status; the end of its log:"
        tail -n 60 "$log"
        for finding in "${new_findings[@]}"; do
            echo "FINDING: $finding"
            echo "  re-run it: $program $finding"
        done
        line="$line (status $status)"
    fi
    echo "$line"
    summary+=("$line")
done <"$build_dir/fuzzers.txt"

echo "=== Fuzzing summary ($seconds s per target, $((SECONDS - started)) s in all)"
printf '%s\n' "${summary[@]}"
if ((found)); then
    echo "Findings are kept in $build_dir/findings/<target>/."
    exit 1
fi
