# Installation, and the packages users download, made by CPack with
# `cmake --build BUILD --target package`:
#   Linux:   qmxexport_VERSION_amd64.deb (the program, its manual page,
#            README, copyright, changelog and the hledger rules as an example)
#   Windows: qmxexport-VERSION-windows-x64.zip (qmxexport.exe, README.txt,
#            LICENSE.txt and MANUAL.txt, all at the top of the zip)
# Two builds of one commit give the same bytes: every generated file is made
# without names or times (gzip -n), the package tools take their times from
# SOURCE_DATE_EPOCH (the commit's time unless the environment sets it), and
# file modes and owners are fixed. scripts/make_release.sh builds both.
include(GNUInstallDirs)

set(QMX_PACKAGE_CONTACT "The qmxexport authors <qmxexport@users.noreply.invalid>"
    CACHE STRING "Maintainer of the Debian package, as Name <address>")
set(QMX_PACKAGE_FILES_DIR ${PROJECT_BINARY_DIR}/package-files)
set(QMX_MAKE_PACKAGE_FILE ${PROJECT_SOURCE_DIR}/cmake/make_package_file.cmake)
file(MAKE_DIRECTORY ${QMX_PACKAGE_FILES_DIR})

# The time of the commit a package is built from: the generated files that
# carry a date and the package tools use it, so that nothing depends on when
# the build ran. Looked up when CPack runs and when the files are made;
# QMX_SOURCE_COMMIT_HEADER changes with the commit, so they are remade.
set(QMX_SOURCE_COMMIT_HEADER ${QMX_GENERATED_DIR}/source_commit.h)

# Runs make_package_file.cmake in MODE to make OUTPUT from INPUT.
function(qmx_package_file mode input output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DMODE=${mode} -DINPUT=${input} -DOUTPUT=${output}
            -DVERSION=${PROJECT_VERSION} -DGZIP=${QMX_GZIP} -DGROFF=${QMX_GROFF}
            "-DCONTACT=${QMX_PACKAGE_CONTACT}" -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DGIT_EXECUTABLE=${GIT_EXECUTABLE} -P ${QMX_MAKE_PACKAGE_FILE}
    DEPENDS ${input} ${QMX_MAKE_PACKAGE_FILE} ${ARGN}
    VERBATIM)
endfunction()

if(WIN32)
  # Unzipped anywhere, the program runs where it lies; the texts open in
  # Notepad, so they have Windows line ends.
  find_program(QMX_GROFF groff)
  install(TARGETS qmxexport RUNTIME DESTINATION .)
  qmx_package_file(windows_text ${PROJECT_SOURCE_DIR}/README.md ${QMX_PACKAGE_FILES_DIR}/README.txt)
  qmx_package_file(windows_text ${PROJECT_SOURCE_DIR}/LICENSE ${QMX_PACKAGE_FILES_DIR}/LICENSE.txt)
  set(windows_files ${QMX_PACKAGE_FILES_DIR}/README.txt ${QMX_PACKAGE_FILES_DIR}/LICENSE.txt)
  if(QMX_GROFF)
    qmx_package_file(manual_text ${PROJECT_SOURCE_DIR}/docs/qmxexport.1
                     ${QMX_PACKAGE_FILES_DIR}/MANUAL.txt)
    list(APPEND windows_files ${QMX_PACKAGE_FILES_DIR}/MANUAL.txt)
  else()
    message(WARNING "groff not found: the Windows package will lack MANUAL.txt")
  endif()
  add_custom_target(package_files ALL DEPENDS ${windows_files})
  install(FILES ${windows_files} DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  find_program(QMX_ZIP zip)
  set(CPACK_QMX_ZIP ${QMX_ZIP})
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/normalize_zip.cmake)
  set(CPACK_PACKAGE_FILE_NAME qmxexport-${PROJECT_VERSION}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  find_program(QMX_GZIP gzip REQUIRED)
  install(TARGETS qmxexport RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The manual page compressed, as man finds it and Debian keeps it.
  qmx_package_file(manual_page ${PROJECT_SOURCE_DIR}/docs/qmxexport.1
                   ${QMX_PACKAGE_FILES_DIR}/qmxexport.1.gz)
  install(FILES ${QMX_PACKAGE_FILES_DIR}/qmxexport.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # What Debian wants beside the program, for the package only (not for
  # `cmake --install`): copyright, changelog, README and the example.
  set(doc_dir share/doc/qmxexport)
  qmx_package_file(copyright ${PROJECT_SOURCE_DIR}/LICENSE ${QMX_PACKAGE_FILES_DIR}/copyright
                   ${QMX_SOURCE_COMMIT_HEADER})
  qmx_package_file(changelog ${QMX_SOURCE_COMMIT_HEADER} ${QMX_PACKAGE_FILES_DIR}/changelog.gz)
  qmx_package_file(gzip ${PROJECT_SOURCE_DIR}/README.md ${QMX_PACKAGE_FILES_DIR}/README.md.gz)
  set(debian_files ${QMX_PACKAGE_FILES_DIR}/copyright ${QMX_PACKAGE_FILES_DIR}/changelog.gz
                   ${QMX_PACKAGE_FILES_DIR}/README.md.gz)
  add_custom_target(package_files ALL
    DEPENDS ${QMX_PACKAGE_FILES_DIR}/qmxexport.1.gz ${debian_files})
  add_dependencies(package_files source_commit)
  install(FILES ${debian_files} DESTINATION ${doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES examples/qmxexport.csv.rules DESTINATION ${doc_dir}/examples
          COMPONENT debian EXCLUDE_FROM_ALL)

  set(CPACK_GENERATOR DEB)
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${PROJECT_BINARY_DIR};qmxexport;Unspecified;/;${PROJECT_BINARY_DIR};qmxexport;debian;/")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QMX_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "converts QMX handheld finance backups to CSV, Excel, QIF, OFX and journals
qmxexport reads the two Palm backup databases of the QMX handheld finance
application, QMXListDB.pdb and QMXTransDB.pdb, and writes the transactions
as CSV for spreadsheets, as an Excel workbook (.xlsx) with typed cells, as
OFX or QFX for finance programs such as GnuCash, KMyMoney and Quicken (each
account in its own currency), as QIF, and as a journal for hledger and
Ledger. It only ever reads the backup files.")
endif()

set(CPACK_PACKAGE_NAME qmxexport)
set(CPACK_PACKAGE_VENDOR "The qmxexport authors")
set(CPACK_PACKAGE_CONTACT "${QMX_PACKAGE_CONTACT}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
# Modes that do not depend on the umask of whoever builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
configure_file(${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake.in
               ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
include(CPack)
