#!/usr/bin/env bash
# Installs the MCP TypeScript SDK from the npm registry into a folder, with
# the client scripts that drive `skv-app --mcp` and a window's tool listener
# in their end-to-end tests.
# Usage: install-mcp-sdk.sh <folder>
#
# Tests that run side by side call this for the same folder while another's
# node may be reading a script: the callers take turns, and each script is
# replaced by a rename, so a reader sees the old file or the new one whole.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest="$1"
mkdir -p "$dest"
exec 9>"$dest/.install.lock"
flock 9
for name in package.json package-lock.json mcp_e2e.mjs window_e2e.mjs wire_progress.mjs; do
  source="$root/skv-app/tests/mcp_e2e/$name"
  if ! cmp -s "$source" "$dest/$name"; then
    cp "$source" "$dest/$name.new.$$"
    mv -f "$dest/$name.new.$$" "$dest/$name"
  fi
done
if [ ! -d "$dest/node_modules/@modelcontextprotocol/sdk" ]; then
  (cd "$dest" && npm ci --no-audit --no-fund --loglevel=error)
fi
