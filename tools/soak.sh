#!/usr/bin/env bash
# Builds the soak tool and runs the window against the stand-in streaming
# BinaryData, printing the program's CPU time per second of stream and its
# resident memory every INTERVAL seconds.
#   tools/soak.sh [BUILD_DIR] [SECONDS] [RATE_HZ] [INTERVAL]   (default: build 300 500 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-300}
rate=${3:-500}
interval=${4:-10}

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target trelvix-soak -j4
QT_QPA_PLATFORM=offscreen "$build/app/trelvix-soak" "$seconds" "$rate" "$interval"
