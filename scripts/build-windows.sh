#!/usr/bin/env bash
# Cross-builds Skarvel for Windows (x86-64) on Debian 12 and runs its tests
# under Wine.
#
#   scripts/build-windows.sh            install what is missing, build the
#                                       libraries, build, run ctest
#   scripts/build-windows.sh deps       install and build the libraries only
#   scripts/build-windows.sh build      ... and build Skarvel, without tests
#   scripts/build-windows.sh release    ... build skv-app.exe and
#                                       skv-casc-build.exe alone and pack
#                                       them with what they need into
#                                       build-windows/skarvel-<version>-windows-x64.zip
#
# Run it as root or with sudo at hand (it installs Debian packages and, when
# the apt sources name no deb-src, adds deb-src to them).
#
# Every library comes from Debian's archive at build time: the MinGW package
# where Debian has one (zlib), otherwise the source package (`apt-get
# source`, Debian's patches applied) cross-built with MinGW-w64. Each is
# installed into a folder of the cache named by the package's Debian version
# and the recipe's revision below, so later runs and fresh clones on the
# machine build only what changed. Nothing of it lands in the checkout.
#
# Environment:
#   SKV_WINDOWS_DEPS       the cache (default ~/.cache/skarvel/windows-deps)
#   SKV_WINDOWS_BUILD_DIR  the build folder (default <checkout>/build-windows)
#   SKV_JOBS               parallel jobs (default: the machine's cores)
#   SKV_WINEPREFIX         Wine's prefix for the tests (default: in the cache)
#   SKV_WINDOWS_BUILD_WINDOW  OFF to leave out the window wing, skv-app.exe
#                          and the window's libraries (default ON)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode="${1:-all}"
deps="${SKV_WINDOWS_DEPS:-$HOME/.cache/skarvel/windows-deps}"
build="${SKV_WINDOWS_BUILD_DIR:-$root/build-windows}"
jobs="${SKV_JOBS:-$(nproc)}"
toolchain="$root/cmake/mingw-w64.toolchain.cmake"
triple=x86_64-w64-mingw32
export WINEPREFIX="${SKV_WINEPREFIX:-$deps/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer dialog when the prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

log() { printf '[build-windows] %s\n' "$*" >&2; }

# --- The cross compiler, Wine and the build tools --------------------------

packages=(
  g++-mingw-w64-x86-64-posix
  wine64
  wine
  libz-mingw-w64-dev
  cmake
  ninja-build
  ccache
  pkg-config
  dpkg-dev
  # libsodium's Debian tarball has no configure script of its own.
  autoconf
  automake
  libtool
  make
  # The upstream tarball of a source package, where a mirror lacks a file.
  curl
  # The release archive, and zipinfo to say how two packings differ.
  zip
  unzip
  # The window's test opens skv-app.exe on a virtual X server, where Wine's
  # opengl32 draws through Mesa's software OpenGL, and reads its title
  # (xwininfo, xprop).
  xvfb
  libgl1-mesa-dri
  libglx-mesa0
  x11-utils
)

have_deb_src() {
  grep -rqsE '^[[:space:]]*(Types:.*deb-src|deb-src[[:space:]])' /etc/apt/sources.list /etc/apt/sources.list.d/
}

install_tools() {
  local missing=() p added=no
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if ! have_deb_src; then
    log "Adding deb-src to the apt sources, so that apt-get source finds the libraries."
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      "${sudo_cmd[@]}" sed -i -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb deb-src/' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      if grep -qE '^deb[[:space:]]' "$f"; then
        sed -nE 's/^deb([[:space:]])/deb-src\1/p' "$f" | "${sudo_cmd[@]}" tee -a "$f" >/dev/null
      fi
    done
    have_deb_src || { log "The apt sources name no Debian archive to add deb-src to."; exit 1; }
    added=yes
  fi
  if [ ${#missing[@]} -gt 0 ] || [ "$added" = yes ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# --- The libraries ---------------------------------------------------------

# The Debian version apt-get source would fetch for a source package.
source_version() {
  apt-get source --print-uris "$1" 2>/dev/null |
    sed -nE "s/^'[^']*' ${1}_([^ ]*)\.dsc .*/\1/p" | head -n 1
}

# fetch_source <source package> <version>: unpacks Debian's source, with
# Debian's patches, into the current folder. The archive's mirrors may lack
# a file of a source package (md4c's Debian tarball answers 404 on some):
# then the upstream tarball apt-get source fetched, checked against the
# SHA-256 of the archive's signed index, is the source, unpacked as is. A
# package is allowed this way only when its Debian build is upstream's own
# build without patches to the library (md4c: upstream's CMake build).
sources_without_debian_tarball=" md4c "
fetch_source() {
  local package="$1" version="$2" line url name sum
  # Asked first: apt-get leaves out the files it finds downloaded already.
  line=$(apt-get source --print-uris "$package=$version" 2>/dev/null |
         grep -E "^'[^']*' ${package}_[^ ]*\.orig\.tar\.[a-z0-9]+ " | head -n 1)
  apt-get source -qq "$package=$version" && return 0
  case "$sources_without_debian_tarball" in
    *" $package "*) ;;
    *) return 1 ;;
  esac
  log "apt-get source $package failed; unpacking its upstream tarball from the archive instead."
  [ -n "$line" ] || return 1
  url=$(printf '%s\n' "$line" | sed -nE "s/^'([^']*)'.*/\1/p")
  name=$(printf '%s\n' "$line" | awk '{print $2}')
  sum=$(printf '%s\n' "$line" | sed -nE 's/.* SHA256:([0-9a-f]{64}).*/\1/p')
  [ -n "$sum" ] || return 1
  if [ ! -f "$name" ] || ! printf '%s  %s\n' "$sum" "$name" | sha256sum -c --quiet - 2>/dev/null; then
    rm -f "$name"
    curl -fsSL --retry 3 -o "$name" "$url" || return 1
  fi
  printf '%s  %s\n' "$sum" "$name" | sha256sum -c --quiet - || return 1
  rm -rf ./*/
  tar xf "$name"
}

timings="$deps/timings.txt"
prefixes=()
builds=()

# build_dep <source package> <recipe revision> <function>: runs the function
# in the unpacked source with $prefix set, unless the cache holds that
# version already. A new revision (a changed recipe) builds it again. Most
# of a library's time is configure checks, one at a time, so each builds in
# the background beside the others; wait_deps waits for them all.
build_dep() {
  local package="$1" revision="$2" recipe="$3" version
  version=$(source_version "$package")
  if [ -z "$version" ]; then
    log "apt-get source knows no package $package; is deb-src in the apt sources?"
    exit 1
  fi
  prefix="$deps/$package/$version+r$revision"
  prefixes+=("$prefix")
  if [ -f "$prefix/.complete" ]; then
    return
  fi
  log "Building $package $version for Windows (log: $deps/logs/$package.log)"
  mkdir -p "$deps/logs"
  build_one_dep "$package" "$version" "$recipe" &
  builds+=("$package:$!")
}

build_one_dep() {
  local package="$1" version="$2" recipe="$3" work start end
  work="$deps/work/$package"
  start=$(date +%s)
  rm -rf "$work" "$prefix"
  mkdir -p "$work"
  (
    cd "$work"
    # set -e does not hold in a subshell whose status is tested.
    fetch_source "$package" "$version" || exit 1
    cd "$(find . -mindepth 1 -maxdepth 1 -type d | head -n 1)" || exit 1
    "$recipe"
  ) >"$deps/logs/$package.log" 2>&1 || {
    tail -n 40 "$deps/logs/$package.log" >&2
    log "Building $package failed; its whole log is $deps/logs/$package.log."
    exit 1
  }
  end=$(date +%s)
  touch "$prefix/.complete"
  rm -rf "$work"
  printf '%s %s %ss\n' "$package" "$version" "$((end - start))" | tee -a "$timings" >&2
}

wait_deps() {
  local entry failed=()
  for entry in "${builds[@]}"; do
    wait "${entry##*:}" || failed+=("${entry%%:*}")
  done
  builds=()
  if [ ${#failed[@]} -gt 0 ]; then
    log "These libraries failed to build: ${failed[*]}."
    exit 1
  fi
}

cmake_dep() {
  cmake -S "${cmake_source:-.}" -B _skv_build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@"
  cmake --build _skv_build --parallel "$jobs"
  cmake --install _skv_build
}

# Lua 5.1 has no build for MinGW among Debian's: its library is the
# upstream list of sources, and luaconf.h picks the Windows settings itself.
# Lua writes numbers as text (tostring, concatenation) with the C runtime's
# sprintf and reads them with its strtod, and the program answers as Lua on
# Linux does on every build: the library uses MinGW's C99 printf and strtod,
# as the program's C++ does (Windows' own printf writes 1e+020 and 1.#INF),
# and a NaN keeps its sign as glibc writes it ("-nan" for 0/0), which
# MinGW's printf drops.
recipe_lua() {
  local objects=() f
  mkdir -p _skv_build "$prefix/lib/pkgconfig" "$prefix/include/lua5.1"
  sed -i 's|^#define lua_number2str(s,n)[[:space:]].*$|#define lua_number2str(s,n)\t((n) != (n) ? sprintf((s), __builtin_signbit(n) ? "-nan" : "nan") : sprintf((s), LUA_NUMBER_FMT, (n)))|' \
    src/luaconf.h
  grep -q '__builtin_signbit' src/luaconf.h || {
    log "Lua's luaconf.h has no lua_number2str line to change."
    exit 1
  }
  for f in lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate lstring ltable \
           ltm lundump lvm lzio lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit; do
    echo "src/$f.c"
  done | xargs -P "$jobs" -I{} sh -c '"$0"-gcc-posix -O2 -Wall -D__USE_MINGW_ANSI_STDIO=1 -c "{}" -o "_skv_build/$(basename "{}" .c).o"' "$triple"
  for f in _skv_build/*.o; do objects+=("$f"); done
  "$triple-ar" rcs "$prefix/lib/liblua5.1.a" "${objects[@]}"
  cp src/lua.h src/luaconf.h src/lualib.h src/lauxlib.h etc/lua.hpp "$prefix/include/lua5.1/"
  cat >"$prefix/lib/pkgconfig/lua5.1.pc" <<EOF
prefix=$prefix
Name: Lua
Description: Lua 5.1 for Windows, from Debian's source
Version: 5.1.5
Cflags: -I\${prefix}/include/lua5.1 -I\${prefix}/include
Libs: -L\${prefix}/lib -llua5.1
EOF
}

recipe_fmt() { cmake_dep -DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_INSTALL=ON; }
recipe_json() { cmake_dep -DJSON_BuildTests=OFF -DJSON_Install=ON; }
recipe_gtest() { cmake_dep -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON; }

# FreeType measures the client's fonts (TrueType): no compressed or
# bitmap-only fonts, no shaping, so none of its optional libraries. Its gzip
# reader goes too: without the system's zlib it carries a copy of its own,
# whose symbols clash with zlib's in a static link.
recipe_freetype() {
  sed -i -E 's|^#define FT_CONFIG_OPTION_USE_ZLIB|/* #undef FT_CONFIG_OPTION_USE_ZLIB */|' include/freetype/config/ftoption.h
  grep -q 'undef FT_CONFIG_OPTION_USE_ZLIB' include/freetype/config/ftoption.h
  cmake_dep -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
}

# libsodium with its own autotools build. No stack protector: it would need
# MinGW's libssp at link time.
recipe_sodium() {
  autoreconf -fi
  # autotools' default flags, with the source folder (inside the cache)
  # named as the package's, so the programs' symbols name no builder's
  # folder.
  ./configure --host="$triple" --prefix="$prefix" --disable-shared --enable-static --disable-ssp \
    CC="$triple-gcc-posix" CFLAGS="-g -O2 -ffile-prefix-map=$PWD=libsodium"
  make -j"$jobs"
  make install
  # The static library's consumers must not expect a DLL's imports.
  sed -i -E 's/^Cflags:(.*)$/Cflags:\1 -DSODIUM_STATIC/' "$prefix/lib/pkgconfig/libsodium.pc"
}

# ICU: see cmake/windows-deps/icu/CMakeLists.txt for why only its common
# library is built.
recipe_icu() {
  local version
  cmake_source="$root/cmake/windows-deps/icu" cmake_dep -DICU_SOURCE_DIR="$PWD/source"
  # A static-only ICU: its headers must not ask for DLL imports.
  sed -i '0,/^#define __UCONFIG_H__/s//#define __UCONFIG_H__\n\/\/ Built as static libraries only.\n#ifndef U_STATIC_IMPLEMENTATION\n#define U_STATIC_IMPLEMENTATION\n#endif/' \
    "$prefix/include/unicode/uconfig.h"
  grep -q 'define U_STATIC_IMPLEMENTATION' "$prefix/include/unicode/uconfig.h"
  version=$(sed -nE 's/^#define U_ICU_VERSION "([^"]*)".*/\1/p' source/common/unicode/uvernum.h)
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$prefix/lib/pkgconfig/icu-uc.pc" <<EOF
prefix=$prefix
Name: icu-uc
Description: ICU's common library for Windows (stub data), from Debian's source
Version: $version
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -licuuc -licudt
EOF
}

# libcurl for the web requests, as the DLL curl's own Windows builds ship
# (libcurl-x64.dll), loaded beside the program on the first request. TLS is
# Schannel, the system's own: no OpenSSL to build or ship, and the system's
# certificate store and proxy settings. Nothing else of curl's optional
# libraries: the requests are plain HTTPS to a few hosts.
recipe_curl() {
  cmake_dep -DBUILD_SHARED_LIBS=ON -DCMAKE_SHARED_LINKER_FLAGS="-static" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_DISABLE_LDAP=ON \
    -DENABLE_UNICODE=ON -DENABLE_MANUAL=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
  cp "$prefix/bin/libcurl.dll" "$prefix/bin/libcurl-x64.dll"
}

# The window's libraries.

# GLFW, static, with its Win32 window and WGL context: the system's
# opengl32.dll is the OpenGL (the driver's, or Mesa's under Wine).
recipe_glfw() {
  cmake_dep -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF -DGLFW_INSTALL=ON
}

# stb as Debian packages it (headers under include/stb), with only the
# implementations the window uses compiled into the library: image loading
# (the icon) and the rectangle packer and TrueType reader (the glyphs).
recipe_stb() {
  local f
  mkdir -p _skv_build "$prefix/include/stb" "$prefix/lib/pkgconfig"
  # set -e does not hold in the recipe's subshell: each step says its failure.
  cp ./*.h "$prefix/include/stb/" || return 1
  for f in stb_image stb_image_write; do
    "$triple-gcc-posix" -O2 -c -x c "$f.h" -D"$(echo "$f" | tr a-z A-Z)_IMPLEMENTATION" -o "_skv_build/$f.o" ||
      return 1
  done
  "$triple-gcc-posix" -O2 -c stb_rect_pack_truetype.c -o _skv_build/stb_rect_pack_truetype.o || return 1
  "$triple-ar" rcs "$prefix/lib/libstb.a" _skv_build/*.o || return 1
  cat >"$prefix/lib/pkgconfig/stb.pc" <<EOF
prefix=$prefix
Name: stb
Description: stb for Windows, from Debian's source
Version: 0.0
Cflags: -I\${prefix}/include/stb
Libs: -L\${prefix}/lib -lstb
EOF
}

# Dear ImGui as Debian builds it (its Makefile's defines: stb's rectangle
# packer and TrueType reader come from libstb), static, with the backends'
# sources installed for the program to compile (share/imgui/backends) as
# Debian ships them. The GLFW and OpenGL 3 backends are all it uses; the
# OpenGL 3 backend loads the functions past OpenGL 1.1 itself.
recipe_imgui() {
  local f objects=() flags pids=() pid
  flags=(-O2 -I. "-I$stb_prefix/include/stb" -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION
         '-DIMGUI_STB_RECT_PACK_FILENAME=<stb_rect_pack.h>' -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION
         '-DIMGUI_STB_TRUETYPE_FILENAME=<stb_truetype.h>')
  mkdir -p _skv_build "$prefix/include/imgui/backends" "$prefix/lib/pkgconfig" "$prefix/share/imgui/backends"
  for f in imgui imgui_demo imgui_draw imgui_tables imgui_widgets; do
    "$triple-g++-posix" "${flags[@]}" -c "$f.cpp" -o "_skv_build/$f.o" &
    pids+=("$!")
  done
  # A plain wait would answer 0 whatever the compilers did, and set -e does
  # not hold in the recipe's subshell: each step says its failure.
  for pid in "${pids[@]}"; do wait "$pid" || return 1; done
  for f in _skv_build/*.o; do objects+=("$f"); done
  "$triple-ar" rcs "$prefix/lib/libimgui.a" "${objects[@]}" || return 1
  cp ./*.h "$prefix/include/imgui/" || return 1
  cp backends/*.h "$prefix/include/imgui/backends/" || return 1
  cp backends/imgui_impl_glfw.cpp backends/imgui_impl_opengl3.cpp "$prefix/share/imgui/backends/" || return 1
  cat >"$prefix/lib/pkgconfig/imgui.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include/imgui
Name: imgui
Description: Dear ImGui for Windows, from Debian's source
Version: $(sed -nE 's/^#define IMGUI_VERSION[[:space:]]+"([^"]*)".*/\1/p' imgui.h)
Requires: stb
Cflags: -I\${includedir}
Libs: -L\${libdir} -limgui
EOF
}

# md4c, static (its HTML renderer and md2html come along, unused).
recipe_md4c() {
  cmake_dep
}

# A library that is headers only, from Debian's binary package of them
# (the same files on every system), unpacked into the cache like the others.
header_dep() {
  local package="$1" version
  version=$(apt-cache policy "$package" | sed -nE 's/^[[:space:]]*Candidate:[[:space:]]*(.*)$/\1/p')
  if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    log "apt knows no package $package."
    exit 1
  fi
  prefix="$deps/$package/$version"
  prefixes+=("$prefix")
  [ -f "$prefix/.complete" ] && return
  local work="$deps/work/$package"
  rm -rf "$work" "$prefix"
  mkdir -p "$work" "$prefix"
  (cd "$work" && apt-get download -qq "$package=$version" && dpkg-deb -x ./*.deb unpacked) || {
    log "Fetching $package $version failed."
    exit 1
  }
  cp -r "$work/unpacked/usr/include" "$prefix/"
  rm -rf "$work"
  touch "$prefix/.complete"
}

build_deps() {
  local window="${SKV_WINDOWS_BUILD_WINDOW:-ON}"
  mkdir -p "$deps"
  if [ "$window" = ON ]; then
    # Dear ImGui compiles against stb's headers, so stb is built first.
    build_dep libstb 1 recipe_stb
    stb_prefix="$prefix"
    wait_deps
  fi
  build_dep lua5.1 3 recipe_lua
  build_dep fmtlib 1 recipe_fmt
  build_dep nlohmann-json3 1 recipe_json
  build_dep googletest 1 recipe_gtest
  build_dep freetype 2 recipe_freetype
  build_dep libsodium 2 recipe_sodium
  build_dep icu 1 recipe_icu
  build_dep curl 1 recipe_curl
  # The line differ.
  header_dep libdtl-dev
  if [ "$window" = ON ]; then
    build_dep glfw3 1 recipe_glfw
    build_dep imgui 2 recipe_imgui
    build_dep md4c 1 recipe_md4c
  fi
  wait_deps
}

# --- Skarvel ---------------------------------------------------------------

wine_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "Making the Wine prefix $WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    wine wineboot --init >/dev/null 2>&1 || true
    wineserver --wait || true
  fi
}

configure_skarvel() {
  local launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER=) list
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$root"
    export CCACHE_NOHASHDIR=true
    # Every library compiles against a precompiled header, which ccache
    # takes only when told that no compile reads the time or defines its
    # own macros ahead of it.
    export CCACHE_SLOPPINESS=pch_defines,time_macros
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  list=$(IFS=';'; echo "${prefixes[*]}")
  # CMake keeps what it found (pkg-config's answers above all) in its cache:
  # when a library moved to a new folder, the build starts from a new cache.
  if [ -f "$build/CMakeCache.txt" ] && [ "$(cat "$build/.skv-windows-deps" 2>/dev/null)" != "$list" ]; then
    rm -f "$build/CMakeCache.txt"
  fi
  mkdir -p "$build"
  printf '%s' "$list" >"$build/.skv-windows-deps"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DSKV_BUILD_TESTS=ON -DSKV_BUILD_APP=ON -DSKV_BUILD_WINDOW="${SKV_WINDOWS_BUILD_WINDOW:-ON}" -DZLIB_USE_STATIC_LIBS=ON \
    "-DSKV_WINDOWS_DEPS_PREFIXES=$list" "${launcher[@]}"
}

build_skarvel() {
  configure_skarvel
  cmake --build "$build" --parallel "$jobs"
}

# The notices of what the programs carry from outside, by the Debian
# package whose copyright file holds them and the file's name in the
# release: every library linked into the programs (the Windows libraries
# are built from the same Debian versions' sources), MinGW-w64's runtime
# (winpthreads), linked in too, and libcurl's DLL. The fonts the window
# carries keep their licences in the repository.
notice_packages=(
  liblua5.1-0-dev:lua5.1 libimgui-dev:dear-imgui libglfw3-dev:glfw libfreetype-dev:freetype libicu-dev:icu
  libsodium-dev:libsodium libdtl-dev:dtl libmd4c-dev:md4c libfmt-dev:fmt nlohmann-json3-dev:nlohmann-json
  libz-mingw-w64-dev:zlib libstb-dev:stb mingw-w64-x86-64-dev:mingw-w64-runtime curl:libcurl
)

# The time every entry of the release's archives carries: the commit's
# (SOURCE_DATE_EPOCH when it is set), so that packing one commit gives the
# same archives wherever and whenever it is done.
release_time() {
  local epoch=${SOURCE_DATE_EPOCH:-}
  [ -n "$epoch" ] || epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)
  [[ "$epoch" =~ ^[0-9]+$ ]] || {
    log "No commit to take the release's time from: set SOURCE_DATE_EPOCH to the seconds since 1970 it should carry."
    exit 1
  }
  printf '%s' "$epoch"
}

# Zips the folder $2 (inside the current folder) into $1: its entries in
# byte order of their names, each at the time $3 in UTC with the same
# permissions, and no owner or extra time fields, so the archive holds
# nothing of the machine, the moment or the file system it was made on.
zip_the_same() {
  local archive=$1 folder=$2 epoch=$3
  find "$folder" -type d -exec chmod 755 {} +
  find "$folder" -type f -exec chmod 644 {} +
  find "$folder" -exec touch -h -d "@$epoch" {} +
  find "$folder" | LC_ALL=C sort | TZ=UTC0 zip -q -X -@ "$archive"
}

# The release a user downloads: the two programs, stripped, the one DLL
# they open beside them and the notices above, in one folder of the zip;
# the programs as built, with their symbols, go into an archive of their
# own beside it, so that a crash file's module and offset can still be read.
# Packs what the build folder holds into $1/$name.zip and
# $1/$name-symbols.zip, staged in $1/release.
pack_release() {
  local out=$1 version stage symbols entry package file program licence epoch
  local common_licenses=/usr/share/common-licenses
  version=$(sed -nE 's/.*kSkvVersion = "([^"]*)".*/\1/p' "$root/skv-app/include/skv/app/common/app_version.h")
  [ -n "$version" ] || { log "The program's version is not in app_version.h."; exit 1; }
  epoch=$(release_time)
  name="skarvel-$version-windows-x64"
  stage="$out/release/$name"
  symbols="$out/release/$name-symbols"
  rm -rf "$out/release"
  mkdir -p "$stage/licenses" "$symbols"
  for program in skv-app skv-casc-build; do
    cp "$build/bin/$program.exe" "$symbols/"
    # Strip writes the PE header again, with the time it runs unless told
    # one: the linked programs carry none, and neither do these.
    SOURCE_DATE_EPOCH=0 "$triple-strip" --strip-all -o "$stage/$program.exe" "$build/bin/$program.exe"
  done
  cp "$build/bin/libcurl-x64.dll" "$stage/"
  for entry in "${notice_packages[@]}"; do
    package=${entry%%:*}
    file=/usr/share/doc/$package/copyright
    [ -f "$file" ] || { log "$file is missing: the release needs $package's notice."; exit 1; }
    # Debian's files name the licence texts every Debian system holds in
    # /usr/share/common-licenses; a Windows user has no such folder, so the
    # texts go beside the notices and the notices name them there.
    for licence in $(grep -oE "$common_licenses/[A-Za-z0-9+-]+(\.[0-9]+)*" "$file" | sort -u); do
      [ -f "$licence" ] || { log "$licence is missing: $package's notice names it."; exit 1; }
      cp "$licence" "$stage/licenses/${licence##*/}.txt"
    done
    sed -E "s#$common_licenses/([A-Za-z0-9+-]+(\.[0-9]+)*)#\1.txt#g" "$file" >"$stage/licenses/${entry#*:}.txt"
  done
  cp "$root"/skv-app/assets/fonts/LICENSE-*.txt "$stage/licenses/"
  rm -f "$out/$name.zip" "$out/$name-symbols.zip"
  (cd "$out/release" && zip_the_same "$out/$name.zip" "$name" "$epoch" &&
    zip_the_same "$out/$name-symbols.zip" "$name-symbols" "$epoch")
}

# Packs the release once more in a folder of its own, at least two seconds
# (the zip format's step) after the release in $1, and fails unless both
# archives are the same byte for byte: a release of one commit is the same
# wherever and whenever it is packed.
check_release_repeats() {
  local first=$1 again="$build/release-again" archive a b
  sleep 2
  rm -rf "$again"
  mkdir -p "$again"
  pack_release "$again"
  for archive in "$name.zip" "$name-symbols.zip"; do
    a=$(sha256sum <"$first/$archive")
    b=$(sha256sum <"$again/$archive")
    if [ "$a" != "$b" ]; then
      log "Packing the release twice gave two different $archive:"
      diff <(cd "$first/release" && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k2) \
        <(cd "$again/release" && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k2) >&2 || true
      diff <(zipinfo -l "$first/$archive") <(zipinfo -l "$again/$archive") >&2 || true
      exit 1
    fi
    log "Packed twice, $archive is the same: ${a%% *}"
  done
  rm -rf "$again"
}

release_skarvel() {
  configure_skarvel
  cmake --build "$build" --parallel "$jobs" --target skv-app skv-casc-build
  # Packing twice can't see a program that names the folders it was built
  # in (or ccache's paths from them), as both packings hold the same
  # programs: their own check runs here, on the host, before they are packed.
  ctest --test-dir "$build" --output-on-failure -R '^BuildPaths\.'
  pack_release "$build"
  check_release_repeats "$build"
  log "Wrote $build/$name.zip and its symbols, $build/$name-symbols.zip"
}

# One function, read whole before it runs: editing the script while it runs
# cannot change what it does.
main() {
  local entry
  # The release carries the notices of Debian's packages of its libraries;
  # the tests pack one too.
  if [ "$mode" = release ] || [ "$mode" = all ]; then
    for entry in "${notice_packages[@]}"; do packages+=("${entry%%:*}"); done
  fi
  install_tools
  build_deps
  [ "$mode" = deps ] && return
  if [ "$mode" = release ]; then
    release_skarvel
    return
  fi
  build_skarvel
  [ "$mode" = build ] && return
  # What the tests build holds the release's programs: packing them twice
  # costs seconds and shows that the release comes out the same each time.
  if [ "${SKV_WINDOWS_BUILD_WINDOW:-ON}" = ON ]; then
    pack_release "$build/release-check"
    check_release_repeats "$build/release-check"
    rm -rf "$build/release-check"
  fi
  wine_prefix
  run_windows_tests
}

# The failed tests of the last ctest run that Wine failed rather than the
# test, one name a line: those whose output holds no line of the program
# (Wine died before it ran: nothing but Wine's own lines), and those whose
# program printed GoogleTest's PASSED and no FAILED (Wine hung after it had
# ended). The names of the failed tests are read from the file $2.
wine_failures() {
  awk -v names="$2" '
    BEGIN { while ((getline line < names) > 0) wanted[line] = 1 }
    { sub(/\r$/, "") }
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); output = 0; next }
    /^Output:$/ { header = 1; next }
    header && /^-+$/ { header = 0; output = 1; program = 0; passed = 0; failed = 0; next }
    output && /^<end of output>$/ {
      output = 0
      if (name in wanted && (!program || (passed && !failed))) print name
      next
    }
    output {
      if ($0 ~ /^[[:space:]]*$/ || $0 ~ /^wine: / || $0 ~ /^[0-9a-f]+:(err|fixme|warn|trace):/) next
      program = 1
      if ($0 ~ /^\[  PASSED  \]/) passed = 1
      if ($0 ~ /^\[  FAILED  \]/) failed = 1
    }
  ' "$1"
}

# Runs the tests under Wine. Under load a Wine process now and then dies
# before its program runs, or hangs after it has ended, with no fault of the
# test's: such a test, and only such a test, runs once more, and its name is
# printed, so a test that needed the second run is seen. Any other failure
# fails the run at once, as does a second failure.
run_windows_tests() {
  local temporary="$build/Testing/Temporary" failed retry name pattern=""
  if ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300; then
    return 0
  fi
  if [ ! -f "$temporary/LastTestsFailed.log" ]; then
    log "ctest failed without a failed test (see above): nothing runs again."
    exit 1
  fi
  failed=$(mktemp)
  sed -E 's/^[0-9]+://' "$temporary/LastTestsFailed.log" >"$failed"
  retry=$(wine_failures "$temporary/LastTest.log" "$failed")
  if [ -z "$retry" ] || [ "$(printf '%s\n' "$retry" | wc -l)" -ne "$(wc -l <"$failed")" ]; then
    log "These tests failed, not for Wine's start or end:"
    grep -vxF -f <(printf '%s\n' "$retry") "$failed" | sed 's/^/  /' >&2 || true
    rm -f "$failed"
    exit 1
  fi
  rm -f "$failed"
  while IFS= read -r name; do
    log "Wine failed $name before its program ran or after it ended; it runs once more."
    pattern+="${pattern:+|}$(printf '%s' "$name" | sed -E 's/[][\\.*^$+?()|]/\\&/g')"
  done <<<"$retry"
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 -R "^($pattern)\$"
}
main
