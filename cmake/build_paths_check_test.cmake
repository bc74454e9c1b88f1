# Runs build_paths_check.cmake on made-up programs, each a text file of the
# strings a program could hold, and fails unless it refuses exactly those
# that name a source file by a path of the machine that built it.
#
#   cmake -DWORK_DIR=<folder> -P cmake/build_paths_check_test.cmake

if(NOT WORK_DIR)
  message(FATAL_ERROR "Pass a folder for the made-up programs as -DWORK_DIR=<folder>.")
endif()
set(dir "${WORK_DIR}/build-paths-check")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")
set(clone "/home/builder/clone")

# name, whether the check refuses it, its strings
set(cases
  "from-the-top|0|./skv-lua/src/frames/frame_bridge.cpp\nSee [the guide](../pages/using/dev-log.md).\n--out ../dist\n"
  "ccache-from-the-build-folder|1|./skv-core/src/a.cpp\n../skv-lua/src/frames/frame_bridge.cpp\n"
  "ccache-from-a-build-folder-beside-the-clone|1|../clone/skv-app/include/skv/app/common/background_job.h\n"
  "the-checkout-itself|1|${clone}/skv-casc/src/casc_storage.cpp\n"
  "the-build-folder|1|${clone}/build/skv-app/generated.cpp\n")
set(failures "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 refused)
  list(GET entry 2 strings)
  string(REPLACE "\\n" "\n" strings "${strings}")
  file(WRITE "${dir}/${name}.exe" "${strings}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${dir}/${name}.exe" "-DFOLDERS=${clone};${clone}/build"
            "-DSOURCE_FOLDERS=skv-core;skv-lua;skv-frame-engine;skv-addon-loader;skv-casc;skv-app"
            -P "${CMAKE_CURRENT_LIST_DIR}/build_paths_check.cmake"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(answer 0)
  else()
    set(answer 1)
  endif()
  if(NOT answer EQUAL refused)
    list(APPEND failures "${name} (refused: ${answer}, expected: ${refused})")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " listed)
  message(FATAL_ERROR "The build path check answered these made-up programs wrongly:\n  ${listed}")
endif()
message(STATUS "The build path check refuses the paths of the machine that built a program, and only those.")
