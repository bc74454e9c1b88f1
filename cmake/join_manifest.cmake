# The files a joined folder is made of: its manifest.txt lists them, one path
# relative to the folder per line, in the order they are joined ("#" starts a
# comment that runs to the end of the line). Read at configure time, for the
# build's dependencies, and again by embed.cmake when it joins them, so the
# join follows the manifest as it is when the build runs.
#
# Sets `out_var` to the listed files' absolute paths, in order. A manifest
# that is missing, a line that is not a relative path to a .lua file, a file
# listed twice or missing, and a .lua file of the folder that no line lists
# each stop CMake with a message naming the manifest's line or the file: a
# file left out of the manifest would silently be left out of the program.
function(skv_read_join_manifest folder out_var)
  set(manifest "${folder}/manifest.txt")
  if(NOT EXISTS "${manifest}")
    message(FATAL_ERROR "The joined folder '${folder}' has no manifest.txt listing its files in order.")
  endif()
  # Split by hand, so blank lines count in the line numbers. A semicolon,
  # bracket or backslash, which a list would read, can only be in a comment
  # (which goes) or in a path (which the check below then refuses).
  file(READ "${manifest}" text)
  string(REGEX REPLACE "[][;]" "_" text "${text}")
  string(REPLACE "\\" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(files "")
  set(relative "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^[A-Za-z0-9_]+(/[A-Za-z0-9_]+)*\\.lua$")
      message(FATAL_ERROR "Line ${number} of '${manifest}' is not a relative path to a .lua file: '${line}'.")
    endif()
    list(FIND relative "${line}" seen)
    if(NOT seen EQUAL -1)
      message(FATAL_ERROR "Line ${number} of '${manifest}' lists '${line}' a second time.")
    endif()
    if(NOT EXISTS "${folder}/${line}")
      message(FATAL_ERROR "Line ${number} of '${manifest}' lists '${line}', which does not exist.")
    endif()
    list(APPEND relative "${line}")
    list(APPEND files "${folder}/${line}")
  endforeach()
  file(GLOB_RECURSE present RELATIVE "${folder}" "${folder}/*.lua")
  list(SORT present)
  foreach(file IN LISTS present)
    list(FIND relative "${file}" listed)
    if(listed EQUAL -1)
      message(FATAL_ERROR "'${folder}/${file}' is not listed in '${manifest}': add it at the place where it loads.")
    endif()
  endforeach()
  set(${out_var} "${files}" PARENT_SCOPE)
endfunction()
