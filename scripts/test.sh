#!/usr/bin/env bash
# Installs what is missing, builds Skarvel and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="${SKV_BUILD_DIR:-$root/build}"
jobs="${SKV_JOBS:-$(nproc)}"
launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER=)
if command -v ccache >/dev/null 2>&1; then
  # Paths inside the checkout are hashed relative to it, so that a fresh
  # clone in another folder on the same machine reuses what the last build
  # there compiled.
  export CCACHE_BASEDIR="$root"
  export CCACHE_NOHASHDIR=true
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKV_BUILD_TESTS=ON "${launcher[@]}"
cmake --build "$build" --parallel "$jobs"
bash "$root/scripts/install-acp-sdk.sh" "$build/acp-sdk" || echo "The ACP SDK could not be installed from npm; its end-to-end test will be skipped (under CI=true it fails)."
bash "$root/scripts/install-mcp-sdk.sh" "$build/mcp-sdk" || echo "The MCP SDK could not be installed from npm; its end-to-end test will be skipped (under CI=true it fails)."
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300
# A short fuzzing run of every reader of outside bytes, in a build of its own
# compiled without optimisation, which costs a small machine the least.
SKV_FUZZ_OPT=-O0 SKV_FUZZ_BUILD_DIR="$build/fuzz-smoke" bash "$root/scripts/fuzz.sh" "${SKV_FUZZ_SECONDS:-5}"
