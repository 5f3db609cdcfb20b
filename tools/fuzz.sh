#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, replays the kept inputs and fuzzes
# each target for a while:  tools/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
# An undefined-behaviour report ends the run as a crash does, with its stack
# (the build also makes those checks unrecoverable).
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELVIX_BUILD_FUZZ=ON \
    -DTRELVIX_BUILD_TESTS=OFF -DTRELVIX_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)"
for target in build-fuzz/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name=$(basename "$target")
    kept=fuzz/regressions/$name
    work=$(mktemp -d)
    if [ -d "$kept" ]; then
        "$target" -runs=0 "$kept"
        cp "$kept"/* "$work"/ 2>/dev/null || true
    fi
    # New crash inputs land in the working folder; copy them to $kept to keep them.
    "$target" -max_total_time="$seconds" -artifact_prefix="$work/" -print_final_stats=1 "$work"
    rm -rf "$work"
done
