# qmx_source_date(RESULT SOURCE_DIR GIT): the time the packages are dated
# with, in seconds since 1970: SOURCE_DATE_EPOCH when the environment sets
# it, else the time of the commit SOURCE_DIR is checked out at, else empty
# (the tools then take the current time).
function(qmx_source_date result source_dir git)
  set(seconds "$ENV{SOURCE_DATE_EPOCH}")
  if(seconds STREQUAL "" AND git)
    execute_process(COMMAND "${git}" -C "${source_dir}" rev-parse --show-toplevel
                    OUTPUT_VARIABLE top RESULT_VARIABLE failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${source_dir}" source)
      if(top STREQUAL source)
        execute_process(COMMAND "${git}" -C "${source_dir}" log -1 --format=%ct
                        OUTPUT_VARIABLE seconds OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      endif()
    endif()
  endif()
  set(${result} "${seconds}" PARENT_SCOPE)
endfunction()
