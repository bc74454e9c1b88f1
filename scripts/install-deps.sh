#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Skarvel need.
# Safe to run again: it does nothing when every package is already installed.
set -euo pipefail

packages=(
  build-essential
  cmake
  ninja-build
  # Builds in a fresh clone reuse what earlier builds on the machine compiled.
  ccache
  pkg-config
  git
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  liblua5.1-0-dev
  libfmt-dev
  nlohmann-json3-dev
  libsodium-dev
  zlib1g-dev
  libcurl4-openssl-dev
  libicu-dev
  libimgui-dev
  libglfw3-dev
  libgl-dev
  libfreetype-dev
  # CommonMark parsing for the Markdown view.
  libmd4c-dev
  # The line diff of an agent's edits under review (header-only).
  libdtl-dev
  # The window tests draw under a virtual X server with Mesa's software OpenGL.
  xvfb
  xauth
  libgl1-mesa-dri
  libglx-mesa0
  # xwininfo and xprop: the window test reads the window's title from the X server.
  x11-utils
  # xdotool: the window test moves the pointer, presses keys and clicks.
  xdotool
  fonts-dejavu-core
  # The system keyring that keeps the agent providers' keys; its test runs
  # gnome-keyring on a bus of its own (dbus-run-session). dbus-x11 is the
  # session bus gnome-keyring asks for that pulls in no init system.
  libsecret-1-dev
  gnome-keyring
  dbus-daemon
  dbus-x11
  # zenity: the folder picker behind Browse and the workspace dialog.
  zenity
  # scripts/fuzz.sh: clang, and the runtime of its libFuzzer and sanitizers,
  # which clang only recommends.
  clang
  libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The agent runtime's end-to-end test runs an agent on Node.js; a machine
# that already has node and npm from elsewhere keeps them.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
