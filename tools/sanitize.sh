#!/usr/bin/env bash
# Sanitizer runs for developers:
#   tools/sanitize.sh thread   - the threaded tests under ThreadSanitizer
#   tools/sanitize.sh address  - every test under AddressSanitizer and UBSan
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-thread}
case "$kind" in
thread)
    dir=build-tsan
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DTRELVIX_SANITIZE=thread -DTRELVIX_BUILD_BENCH=OFF
    export TSAN_OPTIONS="halt_on_error=1 history_size=7 suppressions=$PWD/tests/tsan.supp"
    tests=(tst_worker tst_mainwindow)
    ;;
address)
    dir=build-asan
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DTRELVIX_SANITIZE=address,undefined -DTRELVIX_BUILD_BENCH=OFF
    export ASAN_OPTIONS="detect_leaks=1"
    export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
    [ -f tests/lsan.supp ] && export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
    tests=()
    ;;
*)
    echo "usage: $0 thread|address" >&2
    exit 2
    ;;
esac
cmake --build "$dir" -j"$(nproc)"
if [ ${#tests[@]} -eq 0 ]; then
    ctest --test-dir "$dir" --output-on-failure -j4
else
    regex=$(IFS='|'; echo "^(${tests[*]})\$")
    ctest --test-dir "$dir" --output-on-failure -R "$regex"
fi
