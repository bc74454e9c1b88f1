# One static library per top-level folder, its sources picked up from src/,
# its tests from tests/*_test.cpp (one test binary per library) and its
# benchmarks from tests/*_bench.cpp. A library built as more than one target
# names each target's folders (SOURCE_DIRS, relative to the library, each one
# also a private include folder of the target, searched in that order).
set(SKV_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# The standard headers most library sources include, precompiled once per
# library instead of parsed again for every source: parsing them was about a
# third of a typical source's compile time. No source of ours defines a
# feature macro (_GNU_SOURCE and the like) before its includes; one that does
# must set SKIP_PRECOMPILE_HEADERS, since the header is compiled without it.
set(SKV_LIBRARY_PCH <algorithm> <array> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex>
    <optional> <set> <string> <string_view> <tuple> <unordered_map> <utility> <variant> <vector>
    ${PROJECT_SOURCE_DIR}/skv-core/include/skv/core/result.h)

function(skv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;PCH;SOURCE_DIRS" ${ARGN})
  if(NOT ARG_SOURCE_DIRS)
    set(ARG_SOURCE_DIRS src)
  endif()
  set(sources "")
  set(private_includes "")
  foreach(dir IN LISTS ARG_SOURCE_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
    list(APPEND private_includes ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${private_includes})
    target_compile_options(${name} PRIVATE ${SKV_WARNINGS})
    target_compile_definitions(${name} PUBLIC _GLIBCXX_ASSERTIONS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    # PCH adds the library's own most included headers.
    target_precompile_headers(${name} PRIVATE ${SKV_LIBRARY_PCH} ${ARG_PCH})
    # Sources compiled eight to a unit: each unit parses the shared headers and
    # instantiates the shared templates once instead of eight times. A source
    # whose file-scope using-directives would reach its neighbours stays out
    # (SKIP_UNITY_BUILD_INCLUSION).
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  else()
    # A library that holds no module yet still exists as a target, so that
    # the dependency graph is in place from the start.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# INCLUDES names the library's private include folders the tests see
# (relative to the library; src when none is named). A library built as more
# than one target keeps each target's tests in a folder of their own
# (TESTS_DIR, below tests/), which sees the helpers of tests/ too.
function(skv_tests name)
  cmake_parse_arguments(ARG "" "TESTS_DIR" "DEPS;PCH;INCLUDES" ${ARGN})
  if(NOT ARG_INCLUDES)
    set(ARG_INCLUDES src)
  endif()
  list(TRANSFORM ARG_INCLUDES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set(tests_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  if(ARG_TESTS_DIR)
    set(tests_dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_TESTS_DIR})
    list(APPEND ARG_INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  if(SKV_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${tests_dir}/*_test.cpp)
    if(tests)
      add_executable(${name}_tests ${tests})
      skv_windows_runtime(${name}_tests)
      target_include_directories(${name}_tests PRIVATE ${ARG_INCLUDES} ${tests_dir})
      # The test sources' own code is compiled for a short build rather than
      # for speed: most of their time went to optimising it, while the
      # libraries they test keep the build type's optimisation.
      target_compile_options(${name}_tests PRIVATE ${SKV_WARNINGS} $<$<NOT:$<CONFIG:Debug>>:-Og>)
      target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
      # Every test source parses the test framework and the standard library,
      # and most of a library's tests one heavy header of it (PCH): parsed
      # once per test binary instead of once per test file.
      target_precompile_headers(${name}_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h> <filesystem> <functional>
                                <map> <memory> <optional> <string> <vector> ${ARG_PCH})
      # A cross build lists its tests when ctest runs (under the emulator,
      # Wine), not at the end of every link: Wine's start-up would slow each
      # build and could outlast the discovery's time limit on a busy machine.
      if(CMAKE_CROSSCOMPILING)
        set(discovery_mode PRE_TEST)
      else()
        set(discovery_mode POST_BUILD)
      endif()
      gtest_discover_tests(${name}_tests
        DISCOVERY_MODE ${discovery_mode}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        PROPERTIES ENVIRONMENT "SKV_BINARY_DIR=${PROJECT_BINARY_DIR}"
                   ENVIRONMENT_MODIFICATION "SKV_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}"
        DISCOVERY_TIMEOUT 60)
    endif()
  endif()
  if(SKV_BUILD_BENCHMARKS)
    file(GLOB benches CONFIGURE_DEPENDS ${tests_dir}/*_bench.cpp)
    if(benches)
      add_executable(${name}_bench ${benches})
      target_include_directories(${name}_bench PRIVATE ${ARG_INCLUDES} ${tests_dir})
      target_link_libraries(${name}_bench PRIVATE ${name} ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
      target_compile_definitions(${name}_bench PRIVATE SKV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    endif()
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/join_manifest.cmake)

# Files compiled into a target through cmake/embed.cmake, which writes a
# source that pulls them in with the assembler's .incbin at build time. Each
# entry is name=absolute/path; a path naming a folder stands for the files its
# manifest.txt lists, joined in the manifest's order. The manifest and its
# files are checked here, and a change to the manifest, or a .lua file added
# to the folder, configures again.
function(skv_embed target output form namespace symbol byte_type)
  set(depends "")
  foreach(entry IN LISTS ARGN)
    string(FIND "${entry}" "=" eq)
    math(EXPR path_start "${eq} + 1")
    string(SUBSTRING "${entry}" ${path_start} -1 path)
    if(IS_DIRECTORY "${path}")
      skv_read_join_manifest("${path}" parts)
      # Only for its CONFIGURE_DEPENDS: a .lua file added to the folder
      # configures again, where the manifest check above asks for it.
      file(GLOB_RECURSE present CONFIGURE_DEPENDS "${path}/*.lua")
      set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}/manifest.txt")
      list(APPEND depends "${path}/manifest.txt" ${parts} ${PROJECT_SOURCE_DIR}/cmake/join_manifest.cmake)
    else()
      list(APPEND depends "${path}")
    endif()
  endforeach()
  get_filename_component(join_dir "${output}" DIRECTORY)
  string(REPLACE ";" "\\;" entries_arg "${ARGN}")
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DFORM=${form} -DNAMESPACE=${namespace} -DSYMBOL=${symbol}
            "-DBYTE_TYPE=${byte_type}" "-DENTRIES=${entries_arg}" -DJOIN_DIR=${join_dir}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    COMMENT "Embedding files into ${target}")
  target_sources(${target} PRIVATE "${output}")
  # The generated source includes next to nothing: loading the target's
  # precompiled header would cost it more than it saves.
  set_source_files_properties("${output}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Embeds text files into `target`: each entry is symbol=relative/path, and the
# symbol becomes an `extern const std::string_view` in `namespace`. A path
# naming a folder embeds the files its manifest.txt lists, joined in that
# order, a line feed after each.
function(skv_embed_text target namespace)
  set(entries "")
  foreach(entry IN LISTS ARGN)
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} symbol)
    math(EXPR path_start "${eq} + 1")
    string(SUBSTRING "${entry}" ${path_start} -1 path)
    list(APPEND entries "${symbol}=${CMAKE_CURRENT_SOURCE_DIR}/${path}")
  endforeach()
  skv_embed(${target} "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}_text_data.cpp" text ${namespace}
            ${target}_text char ${entries})
endfunction()

# Embeds the files of `folder` into `target` byte for byte and lists them in
# `<namespace>::kEmbedded` as (file name, (begin, end)) pairs of `byte_type`
# pointers, with their number in `<namespace>::kEmbeddedCount`.
function(skv_embed_files target namespace symbol byte_type folder)
  set(entries "")
  foreach(file IN LISTS ARGN)
    list(APPEND entries "${file}=${folder}/${file}")
  endforeach()
  skv_embed(${target} "${CMAKE_CURRENT_BINARY_DIR}/generated/${symbol}_data.cpp" table ${namespace} ${symbol}
            "${byte_type}" ${entries})
endfunction()

# A Windows program's resources: its version (the program's own, from
# app_version.h), its icon for Explorer when one is given, and the manifest
# that declares it long-path aware, on the UTF-8 code page and aware of each
# monitor's scale. Elsewhere it does nothing.
function(skv_windows_program_resources target description)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "ICON" "")
  file(STRINGS "${PROJECT_SOURCE_DIR}/skv-app/include/skv/app/common/app_version.h" version_line
       REGEX "kSkvVersion = \"[0-9]+\\.[0-9]+\\.[0-9]+\"")
  string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" SKV_RESOURCE_VERSION "${version_line}")
  if(NOT SKV_RESOURCE_VERSION)
    message(FATAL_ERROR "The program's version is not in app_version.h.")
  endif()
  set(SKV_RESOURCE_VERSION_DOTTED "${SKV_RESOURCE_VERSION}.0")
  string(REPLACE "." "," SKV_RESOURCE_VERSION_COMMAS "${SKV_RESOURCE_VERSION_DOTTED}")
  set(SKV_RESOURCE_NAME "${target}")
  set(SKV_RESOURCE_DESCRIPTION "${description}")
  set(SKV_RESOURCE_ICON_LINE "")
  if(ARG_ICON)
    set(SKV_RESOURCE_ICON_LINE "1 ICON \"${ARG_ICON}\"")
  endif()
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
  set(SKV_RESOURCE_MANIFEST "${folder}/${target}.manifest")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in" "${SKV_RESOURCE_MANIFEST}" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in" "${folder}/${target}.rc" @ONLY)
  target_sources(${target} PRIVATE "${folder}/${target}.rc")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${PROJECT_SOURCE_DIR}/skv-app/include/skv/app/common/app_version.h")
endfunction()

# Each Windows program lists folders past 260 characters: it is given the C
# runtime's folder listing of skv-core/windows/long_folder_listing.cpp,
# which the linker takes before MinGW's own. Elsewhere it does nothing.
function(skv_windows_runtime target)
  if(NOT WIN32)
    return()
  endif()
  set(listing "${PROJECT_SOURCE_DIR}/skv-core/windows/long_folder_listing.cpp")
  target_sources(${target} PRIVATE "${listing}")
  set_source_files_properties("${listing}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
