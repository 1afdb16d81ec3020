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
include(CPack)
