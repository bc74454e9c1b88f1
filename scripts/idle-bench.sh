#!/usr/bin/env bash
# What an idle window costs with Blizzard's UI on: the real window under its
# own virtual X server (Mesa's software OpenGL), left alone once its load has
# settled, its CPU read from /proc over a stretch of seconds, in percent of
# one core, with its main thread's share apart.
#
# The cases: HelloSkarvel, the same with each bottom tab open, and an addon
# of one file that makes 5,000 plain 12x12 frames with a colour texture
# under one parent and then changes nothing, whose cost should stay near
# HelloSkarvel's however many frames it made.
#
# Settings (environment):
#   SKV_BENCH_INSTALL       the game install (the folder that holds _retail_)
#   SKV_BENCH_DEFINITIONS   the install's table definitions (the dbd folder)
#   SKV_BENCH_APP           the skv-app binary to measure (build/bin/skv-app)
#   SKV_BENCH_BEFORE        another skv-app binary, measured beside it
#   SKV_BENCH_SIZE          the window's size (1920x1080)
#   SKV_BENCH_SETTLE        seconds from the start until the load settled (40)
#   SKV_BENCH_SECONDS       seconds measured (20)
#   SKV_BENCH_CASES         the cases to run, space-separated (all of them):
#                           hello frames5000 and tab:<BottomTab> for each tab
# Not run by CI: the figures depend on the machine and its load, which is
# printed at the start and the end.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
install=${SKV_BENCH_INSTALL:?"set SKV_BENCH_INSTALL to a game install"}
app=${SKV_BENCH_APP:-$root/build/bin/skv-app}
size=${SKV_BENCH_SIZE:-1920x1080}
settle=${SKV_BENCH_SETTLE:-40}
seconds=${SKV_BENCH_SECONDS:-20}
tabs="DevLogConsole StacktraceLocals Comms ConflictAuditor FrameInspector CpuEventProfiler"
cases=${SKV_BENCH_CASES:-"hello frames5000 $(for t in $tabs; do printf 'tab:%s ' "$t"; done)"}
apps=("$app")
if [[ -n "${SKV_BENCH_BEFORE:-}" ]]; then apps=("$SKV_BENCH_BEFORE" "$app"); fi

work=$(mktemp -d)
xvfb=
pid=
cleanup() {
  if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; fi
  if [[ -n "$xvfb" ]]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

frames="$work/Frames5000/Frames5000"
mkdir -p "$frames"
printf '## Interface: 110200\n## Title: Frames5000\nFrames5000.lua\n' >"$frames/Frames5000.toc"
cat >"$frames/Frames5000.lua" <<'LUA'
local parent = CreateFrame("Frame", "Frames5000Parent", UIParent)
parent:SetPoint("TOPLEFT", 10, -10)
parent:SetSize(800, 600)
for i = 1, 5000 do
  local f = CreateFrame("Frame", nil, parent)
  f:SetSize(12, 12)
  f:SetPoint("TOPLEFT", (i % 60) * 13, -math.floor(i / 60) * 13)
  local t = f:CreateTexture(nil, "ARTWORK")
  t:SetAllPoints()
  t:SetColorTexture(0.2, 0.6, 0.9, 1)
end
LUA

# Starts a virtual X server of the window's size; it picks a free display
# and writes its number to the file.
start_xvfb() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  local waited=0
  while [[ ! -s "$work/display" ]] && ((waited < 100)); do sleep 0.1; waited=$((waited + 1)); done
  [[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
  display=":$(head -1 "$work/display")"
}

# The CPU ticks (user and system) that a /proc stat file holds, while its
# process runs: fails when the file is gone or names a process that ended
# and awaits its parent (state Z or X).
running_ticks() {
  awk '$3 != "Z" && $3 != "X" { print $14 + $15; found = 1 } END { exit !found }' "$1" 2>/dev/null
}

# Ends the case's program and its X server.
stop_case() {
  if [[ -n "$pid" ]]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
  fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
}

# One case with one program: prints "cpu main" in percent of a core. Fails,
# saying so on stderr, when the program isn't running at either end of the
# measured stretch: a program that ended costs nothing, and 0.0 would read
# as an idle window.
measure() {
  local app=$1 workspace=$2 tab=$3 data="$work/data" hz t0 m0 t1 m1 width height status
  hz=$(getconf CLK_TCK)
  rm -rf "$data"
  mkdir -p "$data"
  if [[ -n "${SKV_BENCH_DEFINITIONS:-}" ]]; then cp -r "$SKV_BENCH_DEFINITIONS" "$data/dbd"; fi
  printf '{"retail_install_path": "%s", "load_blizzard_ui": true, "active_workspace_path": "%s", "setup_complete": true, "active_bottom_tab": "%s", "check_for_updates": false}\n' \
    "$install" "$workspace" "$tab" >"$data/user_prefs.json"
  start_xvfb
  SKV_SANDBOX_DIR="$data" DISPLAY="$display" "$app" >"$work/app.log" 2>&1 &
  pid=$!
  width=${size%x*}
  height=${size#*x}
  local waited=0
  while ((waited < 100)) && kill -0 "$pid" 2>/dev/null &&
    ! DISPLAY="$display" xdotool search --name 'Skarvel \(SKV\)' >/dev/null 2>&1; do
    sleep 0.2
    waited=$((waited + 1))
  done
  DISPLAY="$display" xdotool search --name 'Skarvel \(SKV\)' windowmove 0 0 windowsize "$width" "$height" >/dev/null 2>&1 || true
  sleep "$settle"
  if t0=$(running_ticks "/proc/$pid/stat") && m0=$(running_ticks "/proc/$pid/task/$pid/stat"); then
    sleep "$seconds"
    if t1=$(running_ticks "/proc/$pid/stat") && m1=$(running_ticks "/proc/$pid/task/$pid/stat"); then
      stop_case
      awk -v t0="$t0" -v t1="$t1" -v m0="$m0" -v m1="$m1" -v hz="$hz" -v s="$seconds" \
        'BEGIN { printf "%.1f %.1f", (t1 - t0) / hz / s * 100, (m1 - m0) / hz / s * 100 }'
      return 0
    fi
  fi
  status=0
  wait "$pid" 2>/dev/null || status=$?
  pid=
  stop_case
  echo "$app wasn't running when it was measured (it ended with status $status); its last output:" >&2
  tail -n 20 "$work/app.log" >&2
  return 1
}

echo "load at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; window $size"
if ((${#apps[@]} == 2)); then
  printf '%-34s %14s %14s\n' "case (% of a core: all, main)" before after
else
  printf '%-34s %14s\n' "case (% of a core: all, main)" figure
fi
failed=()
for case in $cases; do
  workspace="$root/examples/HelloSkarvel"
  tab=DevLogConsole
  case $case in
    hello) ;;
    frames5000) workspace="$work/Frames5000" ;;
    tab:*) tab=${case#tab:} ;;
    *) echo "unknown case $case" >&2; exit 2 ;;
  esac
  line=$(printf '%-34s' "$case")
  for a in "${apps[@]}"; do
    if figures=$(measure "$a" "$workspace" "$tab"); then
      read -r cpu main <<<"$figures"
      line+=$(printf ' %7s %6s' "$cpu" "$main")
    else
      echo "The case $case failed: its program wasn't running when it was measured." >&2
      failed+=("$case")
      line+=$(printf ' %14s' failed)
    fi
  done
  echo "$line"
done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
if ((${#failed[@]} > 0)); then
  echo "Failed cases: ${failed[*]}" >&2
  exit 1
fi
