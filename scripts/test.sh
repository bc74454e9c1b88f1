#!/usr/bin/env bash
# Installs what is missing, builds Skarvel and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="${SKV_BUILD_DIR:-$root/build}"
jobs="${SKV_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKV_BUILD_TESTS=ON
cmake --build "$build" --parallel "$jobs"
bash "$root/scripts/install-acp-sdk.sh" "$build/acp-sdk" || echo "The ACP SDK could not be installed from npm; its end-to-end test will be skipped."
bash "$root/scripts/install-mcp-sdk.sh" "$build/mcp-sdk" || echo "The MCP SDK could not be installed from npm; its end-to-end test will be skipped."
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300
