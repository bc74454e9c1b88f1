#!/usr/bin/env bash
# Installs what is missing, builds Skarvel (skv-app, and skv-casc-build beside
# it, which the README's game-install recipe uses) and runs skv-app with the
# given arguments.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="${SKV_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target skv-app skv-casc-build
exec "$build/bin/skv-app" "$@"
