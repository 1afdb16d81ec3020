# LPTWATCH.ZIP: LPTWATCH.COM as a FreeDOS package, made by the ordinary build
# beside it. FreeDOS's package tools unpack it under %DOSDIR%: the metadata
# in APPINFO, the program in BIN and its documents in DOC\LPTWATCH. Every name
# is 8.3 and upper case, every text has DOS's CR LF line ends, and the same
# sources always give the same zip: its entries are in a fixed order, dated
# at the release and stored without the owners and times of this machine.
if(NOT TARGET lptwatch_dos)
  return()
endif()
find_program(LPTWATCH_ZIP zip REQUIRED)

# The release is dated by the latest entry of the changelog, as
# cmake/reproducible.cmake reads it.
execute_process(COMMAND date --utc --date=${LPTWATCH_RELEASE_TIME} +%Y-%m-%d
  OUTPUT_VARIABLE LPTWATCH_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

# The texts, configured with CR LF line ends; the zip is made from a copy
# of them, so that dating the copy never makes them look newer than the zip.
set(texts ${PROJECT_BINARY_DIR}/freedos)
configure_file(${PROJECT_SOURCE_DIR}/packaging/freedos/LPTWATCH.LSM.in
  ${texts}/APPINFO/LPTWATCH.LSM @ONLY NEWLINE_STYLE DOS)
configure_file(${PROJECT_SOURCE_DIR}/docs/LPTWATCH.TXT
  ${texts}/DOC/LPTWATCH/LPTWATCH.TXT @ONLY NEWLINE_STYLE DOS)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE
  ${texts}/DOC/LPTWATCH/LICENSE.TXT @ONLY NEWLINE_STYLE DOS)

set(tree ${PROJECT_BINARY_DIR}/freedos-package)
set(package ${PROJECT_BINARY_DIR}/LPTWATCH.ZIP)
# Each directory before what it holds.
set(entries
  APPINFO/ APPINFO/LPTWATCH.LSM
  BIN/ BIN/LPTWATCH.COM
  DOC/ DOC/LPTWATCH/ DOC/LPTWATCH/LICENSE.TXT DOC/LPTWATCH/LPTWATCH.TXT)
# zip writes times as DOS does, in local time: in UTC here, whatever the
# machine's zone. -X leaves out the owners and the Unix times, -k the Unix
# modes, marking the entries as made on DOS; -MM fails on an entry that is
# not there, where zip would only warn.
add_custom_command(OUTPUT ${package}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${tree} ${package}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${texts} ${tree}
  COMMAND ${CMAKE_COMMAND} -E copy ${LPTWATCH_COM} ${tree}/BIN/LPTWATCH.COM
  COMMAND ${CMAKE_COMMAND} -E chdir ${tree} touch --no-create --date=${LPTWATCH_RELEASE_TIME} ${entries}
  COMMAND ${CMAKE_COMMAND} -E chdir ${tree}
          ${CMAKE_COMMAND} -E env TZ=UTC ${LPTWATCH_ZIP} -q -9 -X -k -MM ${package} ${entries}
  DEPENDS lptwatch_dos ${LPTWATCH_COM} ${texts}/APPINFO/LPTWATCH.LSM ${texts}/DOC/LPTWATCH/LPTWATCH.TXT
          ${texts}/DOC/LPTWATCH/LICENSE.TXT
  COMMENT "Making the FreeDOS package LPTWATCH.ZIP"
  VERBATIM)
add_custom_target(lptwatch_freedos_package ALL DEPENDS ${package})
