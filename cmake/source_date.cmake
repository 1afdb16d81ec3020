# cmake -D SOURCE_DIR=DIR -D GIT=PROGRAM -D RELEASE_EPOCH=SECONDS -D OUTPUT=FILE
#   -P source_date.cmake
# Writes into FILE the time the packages' files are dated at, in seconds
# since 1970: $SOURCE_DATE_EPOCH where it is set, else the time of the commit
# that DIR, a git checkout, is at, else RELEASE_EPOCH. Only DIR's own
# checkout counts: sources unpacked inside some other repository are not
# dated by that repository's commits.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${epoch}', not a number of seconds")
  endif()
elseif(EXISTS ${SOURCE_DIR}/.git)
  if(GIT)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE epoch ERROR_VARIABLE refusal RESULT_VARIABLE failed
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    # git's first line says why; a program that cannot be run, only the result.
    string(REGEX REPLACE "\n.*" "" refusal "${refusal}")
    if(NOT refusal)
      set(refusal "${GIT}: ${failed}")
    endif()
  else()
    set(refusal "git is not installed")
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    # Git refuses, for one, a checkout that another user owns.
    message(WARNING "git cannot tell the time of the commit that ${SOURCE_DIR} is at (${refusal}): "
      "the Debian package is dated at the release instead, and so differs from one "
      "built where git can tell it.")
    set(epoch ${RELEASE_EPOCH})
  endif()
else()
  set(epoch ${RELEASE_EPOCH})
endif()
# Rewritten only when it changes, so that its time says when it last did.
set(line "${epoch}\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} written)
endif()
if(NOT written STREQUAL line)
  file(WRITE ${OUTPUT} "${line}")
endif()
