# Run by cpack once it has made the package: the header of each member of a
# .deb's ar container (debian-binary, control.tar.*, data.tar.*) gives the
# mode 100644, as dpkg-deb writes it. CPack copies the modes of the files it
# made them from, which follow the umask of whoever runs cpack, and so would
# make two packages of the same files differ. dpkg reads no mode from there.
#
# An ar archive is "!<arch>\n", then each member: a header of 60 characters
# (name 16, date 12, owner 6, group 6, mode 8 in octal, size 10 in decimal,
# then "`\n"), its bytes, and a newline after an odd number of them.
set(mode_field ${CPACK_TOPLEVEL_DIRECTORY}/ar-mode-field)
file(WRITE ${mode_field} "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(READ ${package} magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is not an ar archive")
  endif()
  file(SIZE ${package} size)
  set(offset 8)
  while(offset LESS size)
    file(READ ${package} header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 12 tail)
    if(NOT tail MATCHES "^([0-9]+) *`\n$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${offset}")
    endif()
    math(EXPR mode_at "${offset} + 40")
    execute_process(COMMAND dd if=${mode_field} of=${package} bs=1 seek=${mode_at} conv=notrunc status=none
      COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR offset "${offset} + 60 + ${CMAKE_MATCH_1} + ${CMAKE_MATCH_1} % 2")
  endwhile()
endforeach()
file(REMOVE ${mode_field})
