# Checks that ThreadSanitizer reported each deliberate race of tsanrace.cpp at
# its racing access, a write whose top frame is the slot in tsanrace.cpp (a
# report that only mentions the file elsewhere, such as an object's deletion,
# does not count), and nothing else.
#   cmake -DEXE=<tsanrace> -P tsanrace.cmake   runs it (TSAN_OPTIONS as set)
#   cmake -DLOG=<its output> -P tsanrace.cmake checks a run's output
cmake_minimum_required(VERSION 3.22)

if(DEFINED EXE)
    execute_process(COMMAND "${EXE}" OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(shown "\n${out}")
elseif(DEFINED LOG)
    file(READ "${LOG}" out)
    set(shown " (see ${LOG})")
else()
    message(FATAL_ERROR "tsanrace: give -DEXE=<program> or -DLOG=<file>")
endif()

set(slots
    "RaceTarget::write\\(int\\)"
    "RaceTarget::writeList\\(QList<QString>, int\\)")
set(missing "")
foreach(slot IN LISTS slots)
    if(NOT out MATCHES "(Write|Previous write) of size [0-9]+ at 0x[0-9a-f]+ by [^\n]*:\n +#0 ${slot} [^\n]*tsanrace\\.cpp:[0-9]+")
        list(APPEND missing "${slot}")
    endif()
endforeach()
if(missing)
    string(REPLACE "\\" "" missing "${missing}")
    message(FATAL_ERROR "tsanrace: no race reported at the write of ${missing}: "
        "the suppressions hide our code${shown}")
endif()
# Qt's own accesses in these queued calls (the copies of the arguments, the
# object's deletion) must stay suppressed: one report per deliberate race.
string(REGEX MATCHALL "WARNING: ThreadSanitizer" reports "${out}")
list(LENGTH reports count)
list(LENGTH slots expected)
if(NOT count EQUAL expected)
    message(FATAL_ERROR "tsanrace: ${count} reports for ${expected} deliberate races: "
        "the suppressions miss Qt's own accesses${shown}")
endif()
message(STATUS "tsanrace: every deliberate race is reported, and nothing else")
