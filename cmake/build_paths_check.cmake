# Fails when a built program holds the absolute path of the checkout or of
# the build folder (a source file's name from assert, a generated file's):
# builds of one commit must be the same bytes wherever they are made, and a
# release must not name its builder's folders.
#
#   cmake -DPROGRAM=<file> -DFOLDERS=<folder>[;<folder>...] -P cmake/build_paths_check.cmake

if(NOT PROGRAM OR NOT FOLDERS)
  message(FATAL_ERROR "Pass the program as -DPROGRAM=<file> and the folders as -DFOLDERS=<folder;...>.")
endif()
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "There is no program at '${PROGRAM}'.")
endif()

set(found "")
foreach(folder IN LISTS FOLDERS)
  # A folder name is matched as plain text, so its regex characters are
  # escaped; the runs of printable bytes are what `strings` would show.
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${folder}/")
  file(STRINGS "${PROGRAM}" hits REGEX "${pattern}")
  foreach(hit IN LISTS hits)
    string(REGEX MATCH "${pattern}[^ \t\"']*" path "${hit}")
    list(APPEND found "${path}")
  endforeach()
endforeach()

if(found)
  list(REMOVE_DUPLICATES found)
  list(LENGTH found count)
  list(JOIN found "\n  " listed)
  message(FATAL_ERROR "'${PROGRAM}' holds ${count} path(s) of the folders it was built in:\n  ${listed}")
endif()
message(STATUS "'${PROGRAM}' holds no path of ${FOLDERS}.")
