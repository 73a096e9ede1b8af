# The version in one place: project(... VERSION) in CMakeLists.txt. The
# program prints it with --version, followed by the commit of a build from a
# git checkout, which is looked up at every build (not only when CMake
# configures), so that it never names an older commit.
find_package(Git QUIET)
set(QMX_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
add_custom_target(source_commit
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DOUTPUT=${QMX_GENERATED_DIR}/source_commit.h
          -DGIT_EXECUTABLE=${GIT_EXECUTABLE}
          -P ${PROJECT_SOURCE_DIR}/cmake/write_source_commit.cmake
  BYPRODUCTS ${QMX_GENERATED_DIR}/source_commit.h
  COMMENT "Looking up the commit of the source"
  VERBATIM)
target_sources(qmxcore PRIVATE src/frontend/version.cpp)
target_include_directories(qmxcore PRIVATE ${QMX_GENERATED_DIR})
add_dependencies(qmxcore source_commit)
