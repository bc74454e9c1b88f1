# Fails when a built program holds the absolute path of the checkout or of
# the build folder (a source file's name from assert, a generated file's),
# or names a source file by any path but the one from the checkout's top
# (./skv-lua/src/...): ccache's relative paths (../skv-lua/..., or
# ../<clone>/skv-lua/... from a build folder outside the checkout) would
# make a build depend on ccache and on where the clone and its build folder
# lie. Builds of one commit must be the same bytes wherever they are made,
# and a release must not name its builder's folders.
#
#   cmake -DPROGRAM=<file> -DFOLDERS=<folder>[;<folder>...]
#         -DSOURCE_FOLDERS=<name>[;<name>...] -P cmake/build_paths_check.cmake
#
# SOURCE_FOLDERS are the checkout's folders that hold compiled sources
# (skv-core, skv-lua, ...).

if(NOT PROGRAM OR NOT FOLDERS OR NOT SOURCE_FOLDERS)
  message(FATAL_ERROR "Pass the program as -DPROGRAM=<file>, the folders as -DFOLDERS=<folder;...> and the source folders as -DSOURCE_FOLDERS=<name;...>.")
endif()
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "There is no program at '${PROGRAM}'.")
endif()

# Names are matched as plain text, so their regex characters are escaped;
# the runs of printable bytes are what `strings` would show.
function(escape_regex out text)
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" escaped "${text}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

set(found "")
foreach(folder IN LISTS FOLDERS)
  escape_regex(pattern "${folder}/")
  file(STRINGS "${PROGRAM}" hits REGEX "${pattern}")
  foreach(hit IN LISTS hits)
    string(REGEX MATCH "${pattern}[^ \t\"']*" path "${hit}")
    list(APPEND found "${path}")
  endforeach()
endforeach()

set(names "")
foreach(name IN LISTS SOURCE_FOLDERS)
  escape_regex(escaped "${name}")
  list(APPEND names "${escaped}")
endforeach()
list(JOIN names "|" names)
set(source_path "(${names})/(src|include|tests)/")
file(STRINGS "${PROGRAM}" hits REGEX "${source_path}")
foreach(hit IN LISTS hits)
  string(REGEX MATCHALL "[^ \t\"'(]*${source_path}[^ \t\"']*" paths "${hit}")
  foreach(path IN LISTS paths)
    if(NOT path MATCHES "^\\./${source_path}")
      list(APPEND found "${path}")
    endif()
  endforeach()
endforeach()

if(found)
  list(REMOVE_DUPLICATES found)
  list(LENGTH found count)
  list(JOIN found "\n  " listed)
  message(FATAL_ERROR "'${PROGRAM}' holds ${count} path(s) of the folders it was built in:\n  ${listed}")
endif()
message(STATUS "'${PROGRAM}' holds no path of ${FOLDERS} and names its sources from the checkout's top.")
