#!/usr/bin/env bash
# Runs the suite on one busy core, to find waits that only a quiet machine meets: ctest -j2 on
# core 1, beside three busy loops and a disk writer (dd with fsync) on the same core. The soak, the
# round trip, the benchmarks and the package tests are left out: their time is their point.
#
#   scripts/load-check.sh [RUNS] [BUILD]   RUNS: default 3; BUILD: a built tree, default build/test
#
# Stops at the first failing run; each run's CTest output is in BUILD/load-check/run-N.log.
set -euo pipefail
runs=${1:-3}
root_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root_dir/build/test}
core=1
[ "$(nproc)" -gt 1 ] || core=0
logs=$build/load-check
mkdir -p "$logs"

load=()
for _ in 1 2 3; do
    taskset -c $core bash -c 'while :; do :; done' &
    load+=($!)
done
taskset -c $core bash -c "while :; do dd if=/dev/zero of='$logs/dd.bin' bs=1M count=512 \
    conv=fsync status=none; done" &
load+=($!)
trap 'kill "${load[@]}" 2>/dev/null; wait 2>/dev/null; rm -f "$logs/dd.bin"' EXIT

for run in $(seq 1 "$runs"); do
    started=$SECONDS
    if ! taskset -c $core ctest --test-dir "$build" --output-on-failure -j2 \
        -E '^(tst_soak|tst_roundtrip|package|package_reproducible|readme_benchmarks)$' \
        >"$logs/run-$run.log" 2>&1; then
        echo "load check: run $run of $runs FAILED after $((SECONDS - started)) s ($logs/run-$run.log):"
        grep -E "Failed|\*\*\*" "$logs/run-$run.log" | tail -n 20
        exit 1
    fi
    echo "load check: run $run of $runs passed in $((SECONDS - started)) s"
done
