# Cross-builds Skarvel for Windows on x86-64 with Debian's MinGW-w64
# (g++-mingw-w64-x86-64-posix: the POSIX-threads flavour, which has
# std::thread and std::mutex) and runs the test binaries under Wine.
# scripts/build-windows.sh builds the libraries into a cache of their own
# and names their install folders in SKV_WINDOWS_DEPS_PREFIXES.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SKV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SKV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SKV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SKV_MINGW_TRIPLE}-windres)

# Every program is linked statically (libstdc++, libgcc, winpthreads and
# the libraries of the cache), so a test binary or skv-app.exe runs without
# a DLL beside it. Unity builds put many functions in one object: past
# 32767 sections plain COFF fails, so objects use the big-object format.
# The linker's time stamp in the program's header would make two builds of
# one commit differ; zero is what it writes without one.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")

# The libraries come from the cache folders and MinGW's own tree, never
# from the Linux system's /usr.
set(SKV_WINDOWS_DEPS_PREFIXES "" CACHE STRING "Install folders of the Windows libraries (a CMake list)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SKV_WINDOWS_DEPS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH /usr/${SKV_MINGW_TRIPLE} ${SKV_WINDOWS_DEPS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the cache's .pc files.
set(skv_pkg_config_dirs "")
foreach(prefix IN LISTS SKV_WINDOWS_DEPS_PREFIXES)
  list(APPEND skv_pkg_config_dirs "${prefix}/lib/pkgconfig" "${prefix}/share/pkgconfig")
endforeach()
string(REPLACE ";" ":" skv_pkg_config_dirs "${skv_pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${skv_pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# ctest (and test discovery) run the Windows programs under Wine. The
# script sets WINEPREFIX and WINEDEBUG in the environment.
find_program(SKV_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SKV_WINE})
