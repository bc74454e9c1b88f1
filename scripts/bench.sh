#!/usr/bin/env bash
# Measures what a headless test run costs beside the compile floor: plain
# lua5.1 reading every .lua file of the same addon and compiling it with
# loadstring. Generated addons of about 0.1, 1 and 10 MB of Lua and a 1-file
# addon each run `skv-app --run-tests` five times; the script prints each
# median beside the floor's median from the same run, then the Google
# Benchmark figures of the load pipeline (hot reload among them).
# With SKV_BENCH_INSTALL (a game install, the folder that holds _retail_)
# and SKV_BENCH_UI_SOURCE (Blizzard's UI source of the same build, for its
# compile floor), the one-file addon also runs with Blizzard's UI on, and a
# reload over the tool server is timed with Blizzard's UI on.
# Not run by CI: the figures depend on the machine and its load.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${SKV_BENCH_BUILD_DIR:-$root/build-bench}"
runs=5

if ! command -v lua5.1 >/dev/null 2>&1; then
  apt-get update
  apt-get install -y --no-install-recommends lua5.1
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKV_BUILD_BENCHMARKS=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target skv-app skv_app_services_bench >/dev/null
app="$build/bin/skv-app"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One file of about 20 KB: functions, tables and strings in the proportions
# of an ordinary addon.
lua_file() {
  local addon=$1 file=$2
  echo "local addonName, ns = ..."
  echo "ns.M$file = ns.M$file or {}"
  echo "local M = ns.M$file"
  for f in $(seq 1 40); do
    cat <<LUA
function M.Method$f(self, a, b, c)
  local t = { a, b, c, "$addon-$file-$f", key = "value$f", n = $f }
  if a and b then
    for i = 1, #t do t[i] = tostring(t[i]) .. ":" .. i end
    return table.concat(t, ",")
  elseif c then
    return string.format("%s %d %s", tostring(c), $f, addonName)
  end
  return nil
end
LUA
  done
  echo "_G[\"${addon}_Files\"] = (_G[\"${addon}_Files\"] or 0) + 1"
}

# An addon of `files` files with one test registered, in $work/<name>.
make_addon() {
  local name=$1 files=$2
  local dir="$work/$name/$name"
  mkdir -p "$dir/skv_tests"
  {
    echo "## Interface: 110200"
    echo "## Title: $name"
    for i in $(seq 1 "$files"); do echo "Code$i.lua"; done
  } >"$dir/$name.toc"
  for i in $(seq 1 "$files"); do lua_file "$name" "$i" >"$dir/Code$i.lua"; done
  cat >"$dir/skv_tests/bench_test.lua" <<LUA
C_SKV.RegisterTest("loads every file", function()
  assert(${name}_Files == $files)
end)
LUA
}

cat >"$work/floor.lua" <<'LUA'
for i = 1, select("#", ...) do
  local path = select(i, ...)
  local handle = assert(io.open(path, "rb"))
  local text = handle:read("*a")
  handle:close()
  -- Some of Blizzard's files open with a UTF-8 byte order mark, which the
  -- game skips and plain Lua does not: without this the floor stopped at
  -- the first such file.
  if text:sub(1, 3) == "\239\187\191" then text = text:sub(4) end
  assert(loadstring(text, "@" .. path))
end
LUA

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Prints the median milliseconds of `runs` runs of the command, after one
# run that warms the file cache (and the program's own caches).
time_median() {
  "$@" >/dev/null 2>&1 || true
  for _ in $(seq 1 "$runs"); do
    local start end
    start=$(now_ms)
    "$@" >/dev/null 2>&1 || true
    end=$(now_ms)
    echo $((end - start))
  done | median
}

printf '%-12s %8s %6s %10s %10s %6s\n' case files MB skv_ms floor_ms ratio
for spec in one:1 small:8 medium:80 large:800; do
  name="Bench_${spec%%:*}"
  files=${spec##*:}
  make_addon "$name" "$files"
  addon="$work/$name/$name"
  mapfile -t lua_files < <(find "$addon" -maxdepth 1 -name '*.lua' | sort)
  mb=$(du -cb "${lua_files[@]}" | tail -1 | awk '{ printf "%.2f", $1 / 1048576 }')
  if ! SKV_SANDBOX_DIR="$work/data" "$app" --run-tests --workspace "$work/$name" >"$work/check.log" 2>&1; then
    echo "skv-app --run-tests failed on $name:" >&2
    cat "$work/check.log" >&2
    exit 1
  fi
  skv_ms=$(cd "$work" && time_median env SKV_SANDBOX_DIR="$work/data" "$app" --run-tests --workspace "$work/$name")
  floor_ms=$(time_median lua5.1 "$work/floor.lua" "${lua_files[@]}")
  ratio=$(awk -v a="$skv_ms" -v b="$floor_ms" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
  printf '%-12s %8s %6s %10s %10s %6s\n' "${spec%%:*}" "$files" "$mb" "$skv_ms" "$floor_ms" "$ratio"
done
echo "(lua5.1 -e '' alone: $(time_median lua5.1 -e '') ms)"
# The program's own start: loading it and its libraries, with no world set up.
echo "(skv-app --help alone: $(time_median "$app" --help) ms)"

# The median milliseconds of `runs` reloads over the tool server, each after
# a pause long enough for the state set up ahead of it to be ready, as an
# author's saves come; with a fourth argument, that file is saved (a line
# added) just before each reload.
mcp_reload_median() {
  local data=$1 workspace=$2 pause=$3 saved=${4:-} start times=()
  coproc MCP { SKV_SANDBOX_DIR="$data" "$app" --mcp --workspace "$workspace" 2>/dev/null; }
  echo '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}}' >&"${MCP[1]}"
  read -r _ <&"${MCP[0]}"
  for i in $(seq 1 "$runs"); do
    sleep "$pause"
    if [[ -n "$saved" ]]; then echo "-- save $i" >>"$saved"; fi
    start=$(now_ms)
    echo "{\"jsonrpc\":\"2.0\",\"id\":$((i + 1)),\"method\":\"tools/call\",\"params\":{\"name\":\"reload\",\"arguments\":{}}}" >&"${MCP[1]}"
    read -r _ <&"${MCP[0]}"
    times+=($(($(now_ms) - start)))
  done
  exec {MCP[1]}>&-
  wait "$MCP_PID" || true
  printf '%s\n' "${times[@]}" | median
}

if [[ -n "${SKV_BENCH_INSTALL:-}" && -n "${SKV_BENCH_UI_SOURCE:-}" ]]; then
  data="$work/blizzard-data"
  mkdir -p "$data"
  printf '{"retail_install_path": "%s", "load_blizzard_ui": true}\n' "$SKV_BENCH_INSTALL" >"$data/user_prefs.json"
  addon="$work/Bench_one/Bench_one"
  mapfile -t ui_files < <(find "$SKV_BENCH_UI_SOURCE/Interface/AddOns" -name '*.lua' | sort)
  mapfile -t lua_files < <(find "$addon" -maxdepth 1 -name '*.lua' | sort)
  skv_ms=$(time_median env SKV_SANDBOX_DIR="$data" "$app" --run-tests --workspace "$work/Bench_one")
  floor_ms=$(time_median lua5.1 "$work/floor.lua" "${ui_files[@]}" "${lua_files[@]}")
  ratio=$(awk -v a="$skv_ms" -v b="$floor_ms" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
  printf '%-12s %8s %6s %10s %10s %6s\n' "one+blizz" "$((${#ui_files[@]} + 1))" "-" "$skv_ms" "$floor_ms" "$ratio"
  echo "(reload over the tool server with Blizzard's UI: $(mcp_reload_median "$data" "$work/Bench_one" 30) ms)"
fi

(cd "$root" && "$build/skv-app/skv_app_services_bench" --benchmark_filter='Reload|Load')

# Blizzard's UI on the reload road as an author meets it: the addon's file is
# saved before each reload, so only the developer's files changed since the
# state set up ahead was made. The figure sits beside the compile floor of
# Blizzard's files and the addon's, from the same run.
if [[ -n "${SKV_BENCH_INSTALL:-}" && -n "${SKV_BENCH_UI_SOURCE:-}" ]]; then
  data="$work/blizzard-data"
  addon="$work/Bench_one/Bench_one"
  mapfile -t ui_files < <(find "$SKV_BENCH_UI_SOURCE/Interface/AddOns" -name '*.lua' | sort)
  mapfile -t lua_files < <(find "$addon" -maxdepth 1 -name '*.lua' | sort)
  floor_ms=$(time_median lua5.1 "$work/floor.lua" "${ui_files[@]}" "${lua_files[@]}")
  echo "(reload with Blizzard's UI after a save of the addon: $(mcp_reload_median "$data" "$work/Bench_one" 30 "$addon/Code1.lua") ms; compile floor $floor_ms ms)"
fi

# The window under a virtual X server (skipped without Xvfb): the start of a
# one-file addon to its first settled frame saved (SKV_SAVE_FRAME closes the
# window after it), and the CPU the running window takes, in percent of one
# core over 10 seconds once its load is done, with an addon whose OnUpdate
# script changes a text every tick and, with SKV_BENCH_INSTALL, with
# Blizzard's UI loaded and nothing happening; and its resident memory with
# the one-file addon loaded. The main thread's share of the CPU is given
# apart: under Xvfb the software renderer's threads take most of the rest,
# where a real machine's graphics card would do that work. The start figure
# ends when the saved frame's PNG is written and the window has closed: the
# encoding and the closing are in it.
window_cpu_percent() {
  local data=$1 settle=$2 pid before after main_before main_after
  SKV_SANDBOX_DIR="$data" DISPLAY="$window_display" "$app" >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  main_before=$(awk '{ print $14 + $15 }' "/proc/$pid/task/$pid/stat")
  sleep 10
  after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  main_after=$(awk '{ print $14 + $15 }' "/proc/$pid/task/$pid/stat")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v t=$((after - before)) -v m=$((main_after - main_before)) -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.0f%% of a core, main thread %.0f", t / hz / 10 * 100, m / hz / 10 * 100 }'
}

# The window's resident memory in MB once the load of the workspace in the
# data folder is done (VmRSS; shared libraries and the GL driver included).
window_rss_mb() {
  local data=$1 settle=$2 pid rss
  SKV_SANDBOX_DIR="$data" DISPLAY="$window_display" "$app" >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v kb="$rss" 'BEGIN { printf "%.0f", kb / 1024 }'
}

window_cases() {
  local display_number=97 xvfb spin="$work/Spin/Spin" data
  while [[ -e "/tmp/.X11-unix/X$display_number" ]]; do display_number=$((display_number + 1)); done
  window_display=":$display_number"
  Xvfb "$window_display" -screen 0 1920x1080x24 >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  mkdir -p "$spin"
  printf '## Interface: 110200\n## Title: Spin\nSpin.lua\n' >"$spin/Spin.toc"
  cat >"$spin/Spin.lua" <<'LUA'
local f = CreateFrame("Frame", "SpinFrame", UIParent)
f:SetSize(300, 200)
f:SetPoint("CENTER")
local t = f:CreateTexture(nil, "BACKGROUND")
t:SetAllPoints()
t:SetColorTexture(0.2, 0.4, 0.8, 1)
local s = f:CreateFontString(nil, "OVERLAY", "GameFontNormal")
s:SetPoint("CENTER")
local n = 0
f:SetScript("OnUpdate", function() n = n + 1 s:SetText("tick " .. n) end)
LUA
  data="$work/window-data"
  mkdir -p "$data"
  printf '{"active_workspace_path": "%s", "setup_complete": true}\n' "$work/Spin" >"$data/user_prefs.json"
  echo "(window start to its first settled frame, one-file addon: $(time_median env SKV_SANDBOX_DIR="$data" \
    DISPLAY="$window_display" SKV_SAVE_FRAME="$work/first-frame.png" "$app") ms)"
  echo "(window CPU with an OnUpdate addon: $(window_cpu_percent "$data" 10)%)"
  echo "(window resident memory with the one-file addon loaded: $(window_rss_mb "$data" 10) MB)"
  if [[ -n "${SKV_BENCH_INSTALL:-}" ]]; then
    data="$work/window-blizzard-data"
    mkdir -p "$data"
    printf '{"retail_install_path": "%s", "load_blizzard_ui": true, "active_workspace_path": "%s", "setup_complete": true}\n' \
      "$SKV_BENCH_INSTALL" "$work/Bench_one" >"$data/user_prefs.json"
    echo "(window CPU with Blizzard's UI loaded, idle: $(window_cpu_percent "$data" 45)%)"
  fi
  kill "$xvfb"
}

if command -v Xvfb >/dev/null 2>&1; then window_cases; fi
