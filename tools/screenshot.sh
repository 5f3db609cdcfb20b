#!/usr/bin/env bash
# Builds the screenshot tool and takes pictures of the main window after a
# read pass against the stand-in sensor.
#   tools/screenshot.sh [BUILD_DIR] [OUTPUT_PREFIX] [BRAND]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
prefix=${2:-$build/screenshot/trelvix}
brand=${3:-Vexlocp}

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target trelvix-screenshot -j4
mkdir -p "$(dirname "$prefix")"
QT_QPA_PLATFORM=offscreen "$build/app/trelvix-screenshot" "$prefix" "$brand"
