#!/usr/bin/env bash
# Installs the MCP TypeScript SDK from the npm registry into a folder, with
# the client scripts that drive `skv-app --mcp` and a window's tool listener
# in their end-to-end tests.
# Usage: install-mcp-sdk.sh <folder>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest="$1"
mkdir -p "$dest"
cp "$root/skv-app/tests/mcp_e2e/package.json" "$root/skv-app/tests/mcp_e2e/package-lock.json" \
   "$root/skv-app/tests/mcp_e2e/mcp_e2e.mjs" "$root/skv-app/tests/mcp_e2e/window_e2e.mjs" \
   "$root/skv-app/tests/mcp_e2e/wire_progress.mjs" "$dest/"
if [ ! -d "$dest/node_modules/@modelcontextprotocol/sdk" ]; then
  (cd "$dest" && npm ci --no-audit --no-fund --loglevel=error)
fi
