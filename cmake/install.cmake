# What `cmake --install` puts where, under CMAKE_INSTALL_PREFIX and DESTDIR:
# the program, its manual page, the keymap line for the text console's break
# key and, where it is built, the DOS program.
include(GNUInstallDirs)

# Independent of the umask of whoever installs or packages.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS lptwatch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Installed compressed, as Debian's policy asks of manual pages; -n leaves the
# name and time stamp out, so the same page always gives the same file.
set(LPTWATCH_MANUAL_PAGE ${PROJECT_BINARY_DIR}/lptwatch.1.gz)
add_custom_command(OUTPUT ${LPTWATCH_MANUAL_PAGE}
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/docs/lptwatch.1 > ${LPTWATCH_MANUAL_PAGE}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/lptwatch.1
  COMMENT "Compressing the manual page")
add_custom_target(lptwatch_manual_page ALL DEPENDS ${LPTWATCH_MANUAL_PAGE})
install(FILES ${LPTWATCH_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/keymap/ctrl-break.map DESTINATION ${CMAKE_INSTALL_DATADIR}/lptwatch)

if(TARGET lptwatch_dos)
  install(FILES ${PROJECT_BINARY_DIR}/LPTWATCH.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/lptwatch)
endif()
