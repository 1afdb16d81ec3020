# The Debian package of what cmake/install.cmake installs: `cpack -G DEB` in
# the build tree makes lptwatch_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lptwatch)
set(CPACK_PACKAGE_CONTACT "lptwatch developers <lptwatch@example.org>"
  CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
set(CPACK_PACKAGE_DESCRIPTION
  "lptwatch reads the data register of the parallel printer port at I/O address
0x378 as fast as it can and prints every reading, in decimal, on a line of its
own on the terminal, until a key is pressed. The package also holds
LPTWATCH.COM, the same program for DOS, where it was built.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The dependencies are those of the installed binary, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# setcap, which lets normal users read the port.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS libcap2-bin)
# The build carries debugging information; a Debian package does not.
set(CPACK_STRIP_FILES ON)
# The same commit gives the same package, whoever makes it and whenever:
# every file dated at the commit, the modes of its folders and of its
# container's members independent of the umask.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_date.cmake)
set(CPACK_LPTWATCH_SOURCE_DATE_FILE ${LPTWATCH_SOURCE_DATE_FILE})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_container.cmake)
include(CPack)
