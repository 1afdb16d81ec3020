# Run by cpack once it has installed the package's files into its staging
# tree, before it archives them: every folder there gets the mode of
# CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS (0755), as Debian's policy asks.
# The install makes its folders through the umask of whoever runs cpack, which
# would otherwise carry into the package.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(folders "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    list(APPEND folders "${entry}")
  endif()
endforeach()
file(CHMOD ${folders} DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
