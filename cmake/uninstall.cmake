# `cmake --build BUILD --target uninstall`: takes away what `cmake --install`
# of BUILD put in place, as its record (-D RECORD=FILE) lists it: first the
# files, then the folders that it made, deepest first, each only once it is
# empty, so that a folder holding anything else stays. The record lists paths
# without DESTDIR: give it again, as to the install, to take away a staged
# installation.
if(NOT EXISTS ${RECORD})
  message(FATAL_ERROR "uninstall: nothing to remove, ${RECORD} is missing (nothing was installed from this build)")
endif()
file(STRINGS ${RECORD} lines)
set(files ${lines})
list(FILTER files INCLUDE REGEX "^file ")
list(TRANSFORM files REPLACE "^file " "")
set(folders ${lines})
list(FILTER folders INCLUDE REGEX "^folder ")
list(TRANSFORM folders REPLACE "^folder " "")
list(REMOVE_DUPLICATES files)
list(REMOVE_DUPLICATES folders)

foreach(file IN LISTS files)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS ${path} OR IS_SYMLINK ${path})
    message(STATUS "Removing: ${path}")
    file(REMOVE ${path})
    if(EXISTS ${path} OR IS_SYMLINK ${path})
      message(FATAL_ERROR "uninstall: could not remove ${path}")
    endif()
  endif()
endforeach()

# In reverse order a folder comes before the folder that holds it.
list(SORT folders ORDER DESCENDING)
set(kept "")
foreach(folder IN LISTS folders)
  set(path "$ENV{DESTDIR}${folder}")
  if(IS_DIRECTORY ${path})
    # rmdir, which refuses a folder that holds anything at all.
    execute_process(COMMAND rmdir ${path} RESULT_VARIABLE refused ERROR_QUIET)
    if(refused)
      string(APPEND kept "folder ${folder}\n")
    else()
      message(STATUS "Removing: ${path}")
    endif()
  endif()
endforeach()
# What is left of the record: the made folders that still hold something else.
if(kept)
  file(WRITE ${RECORD} "${kept}")
else()
  file(REMOVE ${RECORD})
endif()
