#!/bin/sh
# The Windows program's window under Wine, on a virtual X server of its own
# with Mesa's software OpenGL behind Wine's opengl32: with the window tests'
# fixture addon as its workspace it saves its third frame (SKV_SAVE_FRAME),
# whose size and addon frames skv-window-fixture checks; then it opens again,
# the X server gives its title, and the program ends well when another X
# client destroys its window.
#
# Usage: wine_window_test.sh <wine> <skv-app.exe> <skv-window-fixture.exe> <font file>
#
# Wine runs in a prefix of its own, made from the one in WINEPREFIX: its own
# wineserver sees only this test's processes, so it can end them all on any
# way out, and the desktop process Wine starts beside the first program of a
# prefix draws on this test's display, not on the display (or none) of
# whichever test of the shared prefix came first. The prefix shares drive C
# with the shared one (a link: its 700 MB of system files are only read) and
# has copies of its registry files, which its wineserver rewrites.
set -u
# The script works in a folder of its own: the files it is given are named
# from the root.
absolute() { case $1 in /*) printf '%s' "$1" ;; *) printf '%s/%s' "$PWD" "$1" ;; esac; }
wine=$1 app=$(absolute "$2") fixture=$(absolute "$3") font=$(absolute "$4")
title='Skarvel (SKV) — WoW Addon Runtime & Diagnostic Sandbox'

work=$(mktemp -d "${TMPDIR:-/tmp}/skv-wine-window.XXXXXX") || exit 1
prefix=$work/prefix
xvfb=
cleanup() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
  WINEPREFIX=$prefix timeout 60 wineserver -w >/dev/null 2>&1
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

fail() {
  echo "$1"
  for log in "$work"/*.log "$work"/data/crash/*.txt; do
    [ -s "$log" ] || continue
    echo "--- $(basename "$log")"
    tail -n 80 "$log"
  done
  exit 1
}

# A Linux path as the Windows program sees it, through the prefix's drive Z,
# which is the root folder.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# Without a shared prefix Wine makes this one whole at its first start,
# which takes a while.
shared=${WINEPREFIX:-$HOME/.wine}
if [ -f "$shared/system.reg" ]; then
  mkdir -p "$prefix/dosdevices"
  # The update stamp is copied too: without it Wine would update the prefix,
  # rewriting the shared system files.
  cp "$shared"/*.reg "$shared/.update-timestamp" "$prefix/" || fail "The Wine prefix '$shared' can't be copied."
  ln -s "$(cd "$shared/drive_c" && pwd)" "$prefix/drive_c"
  ln -s ../drive_c "$prefix/dosdevices/c:"
  ln -s / "$prefix/dosdevices/z:"
fi
export WINEPREFIX="$prefix"

# The server picks a free display and writes its number once it accepts
# clients.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
waited=0
while [ ! -s "$work/display" ]; do
  kill -0 "$xvfb" 2>/dev/null || fail "The virtual X server ended at its start."
  [ "$waited" -lt 600 ] || fail "The virtual X server gave no display in 60 seconds."
  sleep 0.1
  waited=$((waited + 1))
done
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY

cd "$work" || exit 1
timeout 180 "$wine" "$fixture" write "$(windows_path "$work")" "$(windows_path "$font")" >"$work/fixture.log" 2>&1 ||
  fail "skv-window-fixture didn't write the fixture addon."

SKV_SANDBOX_DIR=$(windows_path "$work/data") SKV_SAVE_FRAME=$(windows_path "$work/frame.png") \
  timeout 300 "$wine" "$app" >"$work/frame.log" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "The window run that saves its third frame ended with status $status."
[ -s "$work/frame.png" ] || fail "The window saved no frame."
timeout 180 "$wine" "$fixture" check "$(windows_path "$work/frame.png")" 1680 980 >"$work/check.log" 2>&1 ||
  fail "The saved frame is not the fixture addon's 1680 by 980 frame; the check says why."

# The window stays open without SKV_SAVE_FRAME; its title is read while it
# is, and xprop writes the name's UTF-8 as it is only in a UTF-8 locale.
SKV_SANDBOX_DIR=$(windows_path "$work/data") "$wine" "$app" >"$work/title.log" 2>&1 &
app_pid=$!
waited=0
window=
while [ -z "$window" ]; do
  kill -0 "$app_pid" 2>/dev/null || fail "The window closed before it showed."
  [ "$waited" -lt 1200 ] || fail "No window named 'Skarvel (SKV) ...' showed in 240 seconds."
  sleep 0.2
  waited=$((waited + 1))
  window=$(xwininfo -root -children 2>/dev/null | grep -F '"Skarvel (SKV)' | head -n 1 | awk '{print $1}')
done
LC_ALL=C.UTF-8 xprop -id "$window" _NET_WM_NAME >"$work/xprop.log" 2>&1
grep -qxF "_NET_WM_NAME(UTF8_STRING) = \"$title\"" "$work/xprop.log" ||
  fail "The window's title is not '$title'."
# Another X client destroying the window (as a desktop's force-close does)
# leaves Wine's handle of it in place: the program ends as a close does,
# with status 0 and no crash file. A force-close comes to a window at rest:
# one destroyed while the program still starts races the requests Wine's X
# driver makes about it as it sets up, which Wine itself doesn't survive.
# At rest is two seconds in which it took under a tenth of a processor
# (Wine's own upkeep takes a few hundredths); at most two minutes are waited
# for it.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat" 2>/dev/null; }
last=$(cpu_ticks)
waited=0
while [ "$waited" -lt 60 ]; do
  kill -0 "$app_pid" 2>/dev/null || fail "The window closed before it was destroyed."
  sleep 2
  waited=$((waited + 1))
  now=$(cpu_ticks)
  [ -n "$now" ] && [ -n "$last" ] && [ $((now - last)) -le $(($(getconf CLK_TCK) / 5)) ] && break
  last=$now
done
xdotool windowclose "$window" >"$work/xdotool.log" 2>&1 || fail "xdotool couldn't destroy the window."
waited=0
while kill -0 "$app_pid" 2>/dev/null; do
  [ "$waited" -lt 300 ] || fail "The window destroyed from outside didn't end the program in 60 seconds."
  sleep 0.2
  waited=$((waited + 1))
done
wait "$app_pid"
status=$?
[ "$status" -eq 0 ] || fail "The program whose window was destroyed from outside ended with status $status."
for crash in "$work"/data/crash/*.txt; do
  [ -e "$crash" ] && fail "The program whose window was destroyed from outside wrote a crash file."
done
echo "The window showed its title, saved its third frame with the workspace addon's frames, and ended well when destroyed."
