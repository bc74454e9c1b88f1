#!/usr/bin/env bash
# Installs the Agent Client Protocol SDK from the npm registry into a folder,
# with the scripted agent that the agent runtime's end-to-end test runs.
# Usage: install-acp-sdk.sh <folder>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest="$1"
mkdir -p "$dest"
cp "$root/skv-app/tests/acp_sdk_agent/package.json" "$root/skv-app/tests/acp_sdk_agent/agent.mjs" "$dest/"
if [ ! -d "$dest/node_modules/@agentclientprotocol/sdk" ]; then
  (cd "$dest" && npm install --no-audit --no-fund --loglevel=error)
fi
