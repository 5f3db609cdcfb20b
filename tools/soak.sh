#!/usr/bin/env bash
# Builds the soak tool and runs the window against the stand-in streaming
# BinaryData through the window states (see tools/soak.cpp), printing the
# program's CPU time per second of stream, its resident memory and the worst
# event-loop stall every INTERVAL seconds.
#   tools/soak.sh [BUILD_DIR] [SECONDS_PER_PHASE] [RATE_HZ] [INTERVAL] [PHASES]
#   (default: build 60 500 10 console,halted,charts,instruments,bursts,flood,answers)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-60}
rate=${3:-500}
interval=${4:-10}
phases=${5:-console,halted,charts,instruments,bursts,flood,answers}

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target trelvix-soak -j4
QT_QPA_PLATFORM=offscreen "$build/app/trelvix-soak" "$seconds" "$rate" "$interval" "$phases"
