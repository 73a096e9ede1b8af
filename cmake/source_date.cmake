# qmx_checkout_top(RESULT SOURCE_DIR GIT): TRUE when SOURCE_DIR is the top
# of a git checkout (not a source archive, nor one unpacked inside some other
# repository) and GIT can tell; FALSE otherwise.
function(qmx_checkout_top result source_dir git)
  set(${result} FALSE PARENT_SCOPE)
  if(NOT git)
    return()
  endif()
  execute_process(COMMAND "${git}" -C "${source_dir}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${source_dir}" source)
    if(top STREQUAL source)
      set(${result} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

# qmx_source_date(RESULT SOURCE_DIR GIT): the time the packages are dated
# with, in seconds since 1970: SOURCE_DATE_EPOCH when the environment sets
# it, else the time of the commit SOURCE_DIR is checked out at, else empty
# (the tools then take the current time).
function(qmx_source_date result source_dir git)
  set(seconds "$ENV{SOURCE_DATE_EPOCH}")
  if(seconds STREQUAL "")
    qmx_checkout_top(checkout "${source_dir}" "${git}")
    if(checkout)
      execute_process(COMMAND "${git}" -C "${source_dir}" log -1 --format=%ct
                      OUTPUT_VARIABLE seconds OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  set(${result} "${seconds}" PARENT_SCOPE)
endfunction()

# qmx_use_source_date(SOURCE_DIR GIT): sets SOURCE_DATE_EPOCH to the time
# above when there is one, so that string(TIMESTAMP) reads it.
function(qmx_use_source_date source_dir git)
  qmx_source_date(seconds "${source_dir}" "${git}")
  if(NOT seconds STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${seconds}")
  endif()
endfunction()
