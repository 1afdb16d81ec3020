# Two builds of one commit give the same lptwatch and the same packages, byte
# for byte, whatever folder they are made in and whenever they are made.
#
# The compiler writes the paths of the sources and of the folder it runs in
# into the debugging information, and the linker's build ID is a hash over
# all of it: both trees are mapped to ".", so that a clone in another folder
# builds the same program. The build tree is given last, so that where it
# lies inside the source tree (as the presets put it) its own mapping wins.
add_compile_options(
  "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
  "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=.>")

# The time the packages' files are dated at, in seconds since 1970 as
# SOURCE_DATE_EPOCH gives it: that variable where the build's environment
# sets it, or else the time of the commit the sources are checked out at, or,
# in sources that are not a git checkout, the release's time from the latest
# entry of the changelog, whose trailer reads " -- NAME <ADDRESS>  DATE", DATE
# as `date -R` writes it. Worked out at every build (a commit since the last
# one moves it) into LPTWATCH_SOURCE_DATE_FILE, which cpack reads.
set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" LPTWATCH_RELEASE_TIME "${trailer}")
execute_process(COMMAND date --date=${LPTWATCH_RELEASE_TIME} +%s
  OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

find_package(Git QUIET)
set(LPTWATCH_SOURCE_DATE_FILE ${PROJECT_BINARY_DIR}/source_date_epoch)
set(source_date_command ${CMAKE_COMMAND} -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
  -D GIT=${GIT_EXECUTABLE} -D RELEASE_EPOCH=${release_epoch} -D OUTPUT=${LPTWATCH_SOURCE_DATE_FILE}
  -P ${PROJECT_SOURCE_DIR}/cmake/source_date.cmake)
# Once now, so that the file is there for a cpack run before any build.
execute_process(COMMAND ${source_date_command} COMMAND_ERROR_IS_FATAL ANY)
add_custom_target(lptwatch_source_date ALL COMMAND ${source_date_command}
  BYPRODUCTS ${LPTWATCH_SOURCE_DATE_FILE} VERBATIM)
