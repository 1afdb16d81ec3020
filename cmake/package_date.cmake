# Read by cpack before it packages: CPack dates every file of the package, and
# the members of the .deb, at SOURCE_DATE_EPOCH, which is set here, where
# cpack's environment leaves it unset, to the time the build worked out
# (cmake/reproducible.cmake), so that the same commit always gives the same
# package.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  file(STRINGS "${CPACK_LPTWATCH_SOURCE_DATE_FILE}" epoch LIMIT_COUNT 1)
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
