# Run by cpack after it made the Windows zip (CPACK_POST_BUILD_SCRIPTS):
# makes the zip again from the same staged files so that its bytes depend on
# the files alone, not on who built it or on the order a folder lists them
# in: names in sorted order, every file dated SOURCE_DATE_EPOCH (when set),
# no owner or extra time fields (zip -X), times written as UTC.
cmake_minimum_required(VERSION 3.16)
if(NOT CPACK_QMX_ZIP)
  message(WARNING "zip not found: the Windows zip keeps the owner and order of this build")
  return()
endif()
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE names LIST_DIRECTORIES false RELATIVE "${staged}" "${staged}/*")
list(SORT names)
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  foreach(name IN LISTS names)
    execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" "${staged}/${name}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "could not date ${name}")
    endif()
  endforeach()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE "${package}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC "${CPACK_QMX_ZIP}" -X -9 -q "${package}"
                          ${names}
                  WORKING_DIRECTORY "${staged}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "zip failed on ${package}")
  endif()
endforeach()
