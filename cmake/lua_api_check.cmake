# Fails when a source outside skv-lua includes a header of the Lua C API:
# skv-lua is the one library that talks to a Lua state, and every other
# library reaches Lua through its functions.
#
#   cmake -DSOURCE_DIR=<repository> -P cmake/lua_api_check.cmake

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "Pass the repository as -DSOURCE_DIR=<folder>.")
endif()

set(lua_include_pattern "#[ \t]*include[ \t]*[<\"](lua5\\.1/)?(lua\\.h|lauxlib\\.h|lualib\\.h|lua\\.hpp)[>\"]")

file(GLOB top_entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(offenders "")
foreach(entry IN LISTS top_entries)
  # skv-lua owns the API; build folders and dot folders hold no sources of ours.
  if(entry STREQUAL "skv-lua" OR entry MATCHES "^build" OR entry MATCHES "^\\.")
    continue()
  endif()
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}")
    file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
         "${SOURCE_DIR}/${entry}/*.h" "${SOURCE_DIR}/${entry}/*.hpp" "${SOURCE_DIR}/${entry}/*.inl"
         "${SOURCE_DIR}/${entry}/*.c" "${SOURCE_DIR}/${entry}/*.cc" "${SOURCE_DIR}/${entry}/*.cpp")
  elseif(entry MATCHES "\\.(h|hpp|inl|c|cc|cpp)$")
    set(sources "${entry}")
  else()
    continue()
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" hits REGEX "${lua_include_pattern}")
    if(hits)
      list(APPEND offenders "${source}")
    endif()
  endforeach()
endforeach()

if(offenders)
  list(JOIN offenders "\n  " listed)
  message(FATAL_ERROR "Only skv-lua may include the Lua C API headers; these files include one:\n  ${listed}")
endif()
