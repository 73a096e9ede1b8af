# Writes one file of the packages from the sources, the same bytes at every
# build of the same commit:
#   MODE=manual_page  the manual page with the project version in its footer,
#                     compressed as Debian does (gzip -9n: no name, no time)
#   MODE=manual_text  the manual page as plain text with Windows line ends
#   MODE=windows_text a text file with Windows line ends
#   MODE=gzip         a file compressed with gzip -9n
#   MODE=copyright    LICENSE in Debian's machine-readable copyright format
#   MODE=changelog    the Debian changelog of this version, compressed
# with INPUT, OUTPUT and, as the mode needs them, VERSION, GZIP, GROFF,
# CONTACT, SOURCE_DIR and GIT_EXECUTABLE.
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)

function(write_if_changed path text)
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${path}" "${text}")
  endif()
endfunction()

# Compresses `source` into OUTPUT.
function(gzip_into source)
  execute_process(COMMAND "${GZIP}" -9 -n -c "${source}" OUTPUT_FILE "${OUTPUT}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${source}")
  endif()
endfunction()

function(with_windows_line_ends text result)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "manual_page")
  file(READ "${INPUT}" page)
  string(REGEX REPLACE "^(\\.TH [^\n]*)\"qmxexport\"" "\\1\"qmxexport ${VERSION}\"" page "${page}")
  write_if_changed("${OUTPUT}.source" "${page}")
  gzip_into("${OUTPUT}.source")
elseif(MODE STREQUAL "manual_text")
  # Plain text, no hyphenation, 78 columns, no bold or underlining by
  # overstriking, which Notepad would show as doubled letters.
  file(READ "${INPUT}" page)
  string(REGEX REPLACE "^(\\.TH [^\n]*)\"qmxexport\"" "\\1\"qmxexport ${VERSION}\"" page "${page}")
  write_if_changed("${OUTPUT}.source" "${page}")
  execute_process(COMMAND "${GROFF}" -man -Tutf8 -rLL=78n -rHY=0 -P-c -P-b -P-u "${OUTPUT}.source"
                  OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "groff failed on ${INPUT}")
  endif()
  string(REGEX REPLACE "^\n+" "" text "${text}")
  string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
  with_windows_line_ends("${text}" text)
  file(WRITE "${OUTPUT}" "${text}")
elseif(MODE STREQUAL "windows_text")
  file(READ "${INPUT}" text)
  with_windows_line_ends("${text}" text)
  file(WRITE "${OUTPUT}" "${text}")
elseif(MODE STREQUAL "gzip")
  gzip_into("${INPUT}")
elseif(MODE STREQUAL "copyright")
  # The license text after its copyright line, each line indented by one
  # blank and an empty line written as " .".
  file(STRINGS "${INPUT}" lines)
  set(body "")
  set(started FALSE)
  foreach(line IN LISTS lines)
    if(started)
      if(line STREQUAL "")
        string(APPEND body " .\n")
      else()
        string(APPEND body " ${line}\n")
      endif()
    elseif(line MATCHES "^Copyright ")
      set(started TRUE)
    endif()
  endforeach()
  string(REGEX REPLACE "^ \\.\n" "" body "${body}")
  # Debian asks for the year beside the holder: that of the commit.
  qmx_use_source_date("${SOURCE_DIR}" "${GIT_EXECUTABLE}")
  string(TIMESTAMP year "%Y" UTC)
  file(WRITE "${OUTPUT}"
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: qmxexport\n"
       "Upstream-Contact: ${CONTACT}\n"
       "\n"
       "Files: *\n"
       "Copyright: ${year} The qmxexport authors\n"
       "License: Expat\n"
       "\n"
       "License: Expat\n"
       "${body}")
elseif(MODE STREQUAL "changelog")
  # Dated as the packages are; string(TIMESTAMP) reads SOURCE_DATE_EPOCH.
  qmx_use_source_date("${SOURCE_DIR}" "${GIT_EXECUTABLE}")
  string(TIMESTAMP DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(WRITE "${OUTPUT}.source"
       "qmxexport (${VERSION}) stable; urgency=medium\n"
       "\n"
       "  * Release ${VERSION}.\n"
       "\n"
       " -- ${CONTACT}  ${DATE}\n")
  gzip_into("${OUTPUT}.source")
else()
  message(FATAL_ERROR "make_package_file: unknown MODE ${MODE}")
endif()
