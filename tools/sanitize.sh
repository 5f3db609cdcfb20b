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
    export TSAN_OPTIONS="halt_on_error=0 exitcode=0 history_size=7 suppressions=$PWD/tests/tsan.supp"
    tests=(tst_worker tst_mainwindow tst_livedata tst_firstuse)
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
    exit 0
fi

# Qt is not built with the sanitizer, so a few reports inside Qt's own thread
# pool remain; a report fails the run only when one of the two racing accesses
# runs through our sources.
status=0
for t in "${tests[@]}"; do
    log="$dir/$t.tsan.log"
    QT_QPA_PLATFORM=offscreen "$dir/tests/$t" >"$log" 2>&1 || { echo "$t: tests failed, see $log"; status=1; }
    ours=$(awk '/^WARNING: ThreadSanitizer/ {inrep=1; access=1; hit=0}
                inrep && /^  (Location|Thread|Mutex)/ {access=0}
                inrep && access && /\/(core|app|views|ethernet)\// {hit=1}
                inrep && /^SUMMARY/ {if (hit) n++; inrep=0}
                END {print n+0}' "$log")
    total=$(grep -c '^WARNING: ThreadSanitizer' "$log" || true)
    echo "$t: $total report(s), $ours through our code"
    [ "$ours" -eq 0 ] || status=1
done
exit $status
