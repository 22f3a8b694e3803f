#!/usr/bin/env bash
# Builds the benchmarks in Release and prints the side-by-side table (Markdown).
#   scripts/bench.sh            the table
#   scripts/bench.sh --quick    fewer repetitions
#   scripts/bench.sh --receiver the table, then the receiver's Google Benchmark figures
#   scripts/bench.sh --startup  only the start-up and memory rows
# TMX9_BENCH_BUILD=DIR takes the benchmarks of a build tree already configured (the test suite's)
# instead of a Release build of their own.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

"$here/scripts/deps.sh" test

receiver=0
startup=0
args=()
for arg in "$@"; do
    case "$arg" in
    --receiver) receiver=1 ;;
    --quick) args+=(--quick) ;;
    --startup) startup=1; args+=(--startup) ;;
    *) echo "usage: $0 [--quick] [--receiver] [--startup]" >&2; exit 2 ;;
    esac
done

build=${TMX9_BENCH_BUILD:-$here/build/bench}
if [ -z "${TMX9_BENCH_BUILD:-}" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTMX9_BUILD_TESTS=OFF \
        -DTMX9_BUILD_BENCH=ON >/dev/null
fi
targets=(bench_table bench_shown_window bench_shown_bare bench_shown_label)
[ "$startup" -eq 1 ] || targets+=(bench_cli)
[ "$receiver" -eq 1 ] && targets+=(bench_receiver)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null

# The window keeps its traffic log, as it does in use, but in the build tree.
export TMX9_LOG_DIR="$build/logs"
echo "$(date '+%Y-%m-%d'), $(nproc) cores, $(uname -m); figures of one run on this machine"
echo
QT_QPA_PLATFORM=offscreen "$build/bench/bench_table" "${args[@]}"
[ "$startup" -eq 1 ] && exit 0
# More rows of the same table. Qt Serial Port syncs a lock file in /run/lock for every port it
# opens; Debian keeps /run/lock on a tmpfs. Where this machine keeps it on its disk, and a private
# mount namespace may be had, the tmx9ctl rows get a tmpfs of their own there, as on Debian.
if [ "$(stat -f -c %T /run/lock 2>/dev/null)" != tmpfs ] && [ "$(id -u)" -eq 0 ] &&
    unshare -m true 2>/dev/null; then
    unshare -m sh -c 'mount -t tmpfs -o size=16m,mode=1777 tmpfs /run/lock && exec "$@"' sh \
        "$build/bench/bench_cli" "${args[@]}"
else
    "$build/bench/bench_cli" "${args[@]}"
fi
if [ "$receiver" -eq 1 ]; then
    echo
    "$build/bench/bench_receiver" --benchmark_min_time=0.2
fi
