#!/usr/bin/env bash
# Sanitizer runs for developers:
#   tools/sanitize.sh thread   - the threaded tests under ThreadSanitizer
#   tools/sanitize.sh address  - every test under AddressSanitizer and UBSan
# TRELVIX_TSAN_SUPP=file runs the threaded tests with other suppressions (an
# empty file: none), to see what tests/tsan.supp hides.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-thread}
case "$kind" in
thread)
    dir=build-tsan
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DTRELVIX_SANITIZE=thread -DTRELVIX_BUILD_BENCH=OFF
    # die_after_fork=0: the tests that start a program (the stand-in) fork
    # while threads run; the child only execs, so it may go on.
    export TSAN_OPTIONS="halt_on_error=0 exitcode=0 die_after_fork=0 history_size=7 suppressions=${TRELVIX_TSAN_SUPP:-$PWD/tests/tsan.supp}"
    tests=(tst_worker tst_mainwindow tst_livedata tst_firstuse tst_configeditor tst_infoboxes tst_settingsdialog
           tst_ethernet tst_ethernetstream tst_ethernetsensors tst_replay)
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
cmake --build "$dir" -j4
if [ ${#tests[@]} -eq 0 ]; then
    ctest --test-dir "$dir" --output-on-failure -j4
    exit 0
fi

# Reports whose racing accesses run through our sources; Qt's own are
# suppressed in tests/tsan.supp.
ours() {
    awk '/^WARNING: ThreadSanitizer/ {inrep=1; access=1; hit=0}
         inrep && /^  (Location|Thread|Mutex)/ {access=0}
         inrep && access && /\/(core|app|views|ethernet|tests|tools)\// {hit=1}
         inrep && /^SUMMARY/ {if (hit) n++; inrep=0}
         END {print n+0}' "$1"
}

# A test passes when it ran to its end, every function passed and no report
# went through our code. The tests run four at a time, one log each.
run() {
    local t=$1 log="$dir/$1.tsan.log" rc=0
    QT_QPA_PLATFORM=offscreen "$dir/tests/$t" >"$log" 2>&1 || rc=$?
    local total n verdict=ok
    total=$(grep -c '^WARNING: ThreadSanitizer' "$log" || true)
    n=$(ours "$log")
    if [ "$rc" -ne 0 ]; then
        verdict="exit status $rc"
    elif ! grep -q '^\*\*\*\*\*\*\*\*\* Finished testing of' "$log"; then
        verdict="did not reach its end"
    elif ! grep -q '^Totals: .* 0 failed' "$log"; then
        verdict="tests failed"
    elif grep -q 'ThreadSanitizer: .*Dying\|ThreadSanitizer:DEADLYSIGNAL' "$log"; then
        verdict="died"
    elif [ "$n" -ne 0 ]; then
        verdict="races in our code"
    fi
    echo "$t: $total report(s), $n through our code: $verdict (see $log)"
    [ "$verdict" = ok ]
}

status=0
for t in "${tests[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n || true; done
    run "$t" >"$dir/$t.tsan.verdict" || true &
done
wait
for t in "${tests[@]}"; do
    cat "$dir/$t.tsan.verdict"
    grep -q ': ok (see' "$dir/$t.tsan.verdict" || status=1
    rm -f "$dir/$t.tsan.verdict"
done

# The suppressions must not hide a race in our code: the deliberate ones (a
# worker's queued slots, one taking a container, against the test thread)
# have to be reported at their racing accesses, and nothing else.
probe="$dir/tsanrace.tsan.log"
"$dir/tests/tsanrace" >"$probe" 2>&1 || true
cmake -DLOG="$probe" -P tests/tsanrace.cmake 2>&1 | sed 's/^-- //' || status=1
exit $status
