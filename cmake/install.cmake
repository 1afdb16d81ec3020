# What `cmake --install` puts where, under CMAKE_INSTALL_PREFIX and DESTDIR:
# the program, its manual page, its copyright and changelog, the keymap line
# for the text console's break key, the modules-load.d file that loads ppdev
# at boot and, where it is built, the DOS program.
include(GNUInstallDirs)

# The mode of every folder the install makes, whatever the umask of whoever
# installs or packages. The install makes its folders through the umask all
# the same: once all is in, those it made are given this mode (at the end
# below), and CPack's staging tree likewise (cmake/package_modes.cmake).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# What `cmake --install` puts in place, for `--target uninstall` (at the end)
# to take away again: the folders it makes, looked at before anything is
# installed (every destination, and each parent of it, that is missing), and
# the files, from the install's own list once all are in. Recorded without
# DESTDIR, as the install manifest is; the record keeps what earlier
# installations made too, since a second one finds their folders in place.
# CPack runs the same install, into its own staging tree, outside script mode:
# that one is not recorded.
set(LPTWATCH_INSTALL_RECORD ${PROJECT_BINARY_DIR}/install_record.txt)
install(CODE "
  if(DEFINED CMAKE_SCRIPT_MODE_FILE)
    foreach(destination ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1
        ${CMAKE_INSTALL_DATADIR}/lptwatch ${CMAKE_INSTALL_DOCDIR} lib/modules-load.d)
      if(IS_ABSOLUTE \${destination})
        set(folder \${destination})
      else()
        set(folder \${CMAKE_INSTALL_PREFIX}/\${destination})
      endif()
      while(NOT folder STREQUAL / AND NOT IS_DIRECTORY \"\$ENV{DESTDIR}\${folder}\")
        file(APPEND \"${LPTWATCH_INSTALL_RECORD}\" \"folder \${folder}\\n\")
        list(APPEND lptwatch_made_folders \"\$ENV{DESTDIR}\${folder}\")
        get_filename_component(folder \${folder} DIRECTORY)
      endwhile()
    endforeach()
  endif()")

install(TARGETS lptwatch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the Debian package's) also leaves out the compilers'
# names and versions, which nothing reads, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lptwatch\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# SOURCE compressed into OUTPUT by the build, as Debian's policy asks of
# manual pages and changelogs; -n leaves the name and time stamp out, so the
# same text always gives the same file.
function(lptwatch_compress source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}")
endfunction()

set(LPTWATCH_MANUAL_PAGE ${PROJECT_BINARY_DIR}/lptwatch.1.gz)
lptwatch_compress(${PROJECT_SOURCE_DIR}/docs/lptwatch.1 ${LPTWATCH_MANUAL_PAGE})
install(FILES ${LPTWATCH_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The release history, in Debian's changelog format, which its tools read.
set(LPTWATCH_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
lptwatch_compress(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${LPTWATCH_CHANGELOG})

add_custom_target(lptwatch_compressed_documents ALL
  DEPENDS ${LPTWATCH_MANUAL_PAGE} ${LPTWATCH_CHANGELOG})

# The licence, as LICENSE states it, in Debian's machine-readable copyright
# format: the holders from its copyright line, and its terms indented by a
# space, with an empty line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)" found "${licence}")
if(NOT found)
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDERS\" before its terms")
endif()
set(LPTWATCH_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " LPTWATCH_LICENSE_TERMS " ${terms}")
set(LPTWATCH_COPYRIGHT_FILE ${PROJECT_BINARY_DIR}/copyright)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${LPTWATCH_COPYRIGHT_FILE} @ONLY)

install(FILES ${LPTWATCH_COPYRIGHT_FILE} ${LPTWATCH_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES ${PROJECT_SOURCE_DIR}/keymap/ctrl-break.map DESTINATION ${CMAKE_INSTALL_DATADIR}/lptwatch)

# Where systemd-modules-load looks under /usr and /usr/local: lib itself,
# never the multiarch folder that CMAKE_INSTALL_LIBDIR may name.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/modules-load.d/lptwatch.conf
  DESTINATION lib/modules-load.d)

if(TARGET lptwatch_dos)
  install(FILES ${PROJECT_BINARY_DIR}/LPTWATCH.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/lptwatch)
endif()

# Last of the install: the files it put in place, into the record above, and
# the folders it made given their mode.
install(CODE "
  if(DEFINED CMAKE_SCRIPT_MODE_FILE)
    if(lptwatch_made_folders)
      file(CHMOD \${lptwatch_made_folders}
        DIRECTORY_PERMISSIONS \${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
    endif()
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      file(APPEND \"${LPTWATCH_INSTALL_RECORD}\" \"file \${file}\\n\")
    endforeach()
  endif()")
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -D RECORD=${LPTWATCH_INSTALL_RECORD} -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing what cmake --install put in place")
