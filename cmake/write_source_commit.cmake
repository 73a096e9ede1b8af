# Writes OUTPUT, a header defining QMX_SOURCE_COMMIT: the commit that
# SOURCE_DIR is checked out at (12 hex digits, "-dirty" when files differ
# from it), or an empty text when SOURCE_DIR is not the top of a git checkout
# (a source archive, or one unpacked inside some other repository) or git is
# missing. The file is rewritten only when its text changes, so that a build
# recompiles only after a new commit.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... [-DGIT_EXECUTABLE=...] -P write_source_commit.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT GIT_EXECUTABLE)
  find_program(GIT_EXECUTABLE git)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
set(commit "")
qmx_checkout_top(checkout "${SOURCE_DIR}" "${GIT_EXECUTABLE}")
if(checkout)
  # --exclude with --always: the commit alone, whatever tags there are.
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --always --dirty
                          --abbrev=12 --exclude=*
                  OUTPUT_VARIABLE described RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed)
    set(commit "${described}")
  endif()
endif()
set(text "// Written by cmake/write_source_commit.cmake at every build.\n")
string(APPEND text "#define QMX_SOURCE_COMMIT \"${commit}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
