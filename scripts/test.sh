#!/usr/bin/env bash
# Installs what is missing, builds Skarvel for Linux and for Windows and runs
# every test: the Linux build's natively, the Windows build's under Wine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="${SKV_BUILD_DIR:-$root/build}"
jobs="${SKV_JOBS:-$(nproc)}"
mkdir -p "$build"

# The Windows libraries build from Debian's sources into a cache of their
# own; on a fresh machine that is mostly configure checks run one at a
# time, so it runs beside the Linux build and is waited for before the
# tests start.
windows_deps_log="$build/windows-deps.log"
SKV_JOBS="$jobs" bash "$root/scripts/build-windows.sh" deps >"$windows_deps_log" 2>&1 &
windows_deps=$!

launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER=)
if command -v ccache >/dev/null 2>&1; then
  # Paths inside the checkout are hashed relative to it, so that a fresh
  # clone in another folder on the same machine reuses what the last build
  # there compiled.
  export CCACHE_BASEDIR="$root"
  export CCACHE_NOHASHDIR=true
  # Every library compiles against a precompiled header, which ccache
  # takes only when told that no compile reads the time or defines its
  # own macros ahead of it.
  export CCACHE_SLOPPINESS=pch_defines,time_macros
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKV_BUILD_TESTS=ON "${launcher[@]}"
cmake --build "$build" --parallel "$jobs"
bash "$root/scripts/install-acp-sdk.sh" "$build/acp-sdk" || echo "The ACP SDK could not be installed from npm; its end-to-end test will be skipped (under CI=true it fails)."
bash "$root/scripts/install-mcp-sdk.sh" "$build/mcp-sdk" || echo "The MCP SDK could not be installed from npm; its end-to-end test will be skipped (under CI=true it fails)."

if ! wait "$windows_deps"; then
  cat "$windows_deps_log" >&2
  echo "The Windows build's libraries failed to build; the lines above say which." >&2
  exit 1
fi
cat "$windows_deps_log"

ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300
# A short fuzzing run of every reader of outside bytes, in a build of its own
# compiled without optimisation, which costs a small machine the least.
SKV_FUZZ_OPT=-O0 SKV_FUZZ_BUILD_DIR="$build/fuzz-smoke" bash "$root/scripts/fuzz.sh" "${SKV_FUZZ_SECONDS:-5}"

# The Windows build and its tests under Wine (the libraries are built now).
SKV_JOBS="$jobs" bash "$root/scripts/build-windows.sh"
