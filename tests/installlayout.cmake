# Installs the build into a scratch prefix and checks what a Linux desktop
# needs there: the program, a desktop entry that desktop-file-validate accepts,
# and the icon the entry names, in the hicolor folder of its real size.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch prefix> -P installlayout.cmake
cmake_minimum_required(VERSION 3.22)

function(fail what)
    message(FATAL_ERROR "install layout: ${what}")
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    fail("cmake --install failed (${rc}):\n${out}")
endif()

execute_process(COMMAND test -x "${PREFIX}/bin/trelvix" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    fail("no executable bin/trelvix")
endif()

file(GLOB entries "${PREFIX}/share/applications/*.desktop")
list(LENGTH entries count)
if(NOT count EQUAL 1)
    fail("expected one desktop entry in share/applications, found ${count}")
endif()

find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
    fail("desktop-file-validate not found (Debian package desktop-file-utils)")
endif()
execute_process(COMMAND "${VALIDATE}" ${entries} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
# Warnings and hints count too: they leave the exit code at 0.
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    fail("desktop-file-validate:\n${out}")
endif()

file(STRINGS ${entries} exec REGEX "^Exec=")
if(NOT exec MATCHES "^Exec=trelvix( |$)")
    fail("the entry does not start the installed program: ${exec}")
endif()

file(STRINGS ${entries} icon REGEX "^Icon=")
string(REGEX REPLACE "^Icon=" "" icon "${icon}")
file(GLOB icons "${PREFIX}/share/icons/hicolor/*/apps/${icon}.png")
if(icons STREQUAL "")
    fail("no share/icons/hicolor/*/apps/${icon}.png")
endif()
foreach(file ${icons})
    # A PNG's width and height are big-endian words at bytes 16 and 20.
    file(READ "${file}" header OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING "${header}" 0 8 width)
    string(SUBSTRING "${header}" 8 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    get_filename_component(folder "${file}" DIRECTORY)
    get_filename_component(folder "${folder}" DIRECTORY)
    get_filename_component(folder "${folder}" NAME)
    if(NOT folder STREQUAL "${width}x${height}")
        fail("${file} is ${width}x${height}, not ${folder}")
    endif()
endforeach()
message(STATUS "install layout: bin/trelvix, ${entries}, ${icons}")
