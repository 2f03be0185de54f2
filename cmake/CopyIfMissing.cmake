# cmake -DSOURCE=FILE -DDESTINATION=FILE -P CopyIfMissing.cmake
#
# Copies SOURCE to DESTINATION only when DESTINATION does not exist (a dangling symbolic link
# counts as existing: it is the user's to mend). The copy goes to a temporary file first and is
# renamed into place without replacing anything, so an interrupted build leaves no half file and
# a file that appeared meanwhile wins.

if(NOT DEFINED SOURCE OR NOT DEFINED DESTINATION)
  message(FATAL_ERROR "CopyIfMissing.cmake needs -DSOURCE= and -DDESTINATION=")
endif()
if(EXISTS "${DESTINATION}" OR IS_SYMLINK "${DESTINATION}")
  return()
endif()

get_filename_component(folder "${DESTINATION}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
string(RANDOM LENGTH 8 suffix)
set(partial "${DESTINATION}.${suffix}.part")
file(COPY_FILE "${SOURCE}" "${partial}" RESULT copied)
if(NOT copied EQUAL 0)
  file(REMOVE "${partial}")
  message(FATAL_ERROR "Cannot copy ${SOURCE} to ${DESTINATION}: ${copied}")
endif()
file(RENAME "${partial}" "${DESTINATION}" NO_REPLACE RESULT renamed)
file(REMOVE "${partial}")
if(NOT renamed EQUAL 0 AND NOT EXISTS "${DESTINATION}")
  message(FATAL_ERROR "Cannot put ${SOURCE} at ${DESTINATION}: ${renamed}")
endif()
