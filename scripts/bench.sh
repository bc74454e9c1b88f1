#!/usr/bin/env bash
# Measures what the program costs beside the compile floor (plain lua5.1
# reading the same .lua files and compiling them with loadstring) and, with
# a second program to compare, prints both side by side from one run.
#
# Every case runs `runs` times after one warm-up run (which fills the file
# cache and the program's own caches); with two programs their runs
# alternate, so a change in the machine's load falls on both alike. Each
# figure is the median. The machine's load average is printed at the start
# and the end: the figures mean little without it. What the idle window
# costs with Blizzard's UI (HelloSkarvel, each bottom tab, an addon of 5,000
# frames) is scripts/idle-bench.sh's.
#
# Settings (environment):
#   SKV_BENCH_BEFORE        a program to compare against: an skv-app binary,
#                           or a source tree (say a worktree of main) that is
#                           built in its own build-bench folder
#   SKV_BENCH_APP           the skv-app binary to measure; without it this
#                           tree is built in SKV_BENCH_BUILD_DIR (build-bench)
#   SKV_BENCH_JOBS          parallel compile jobs (the number of cores)
#   SKV_BENCH_RUNS          runs per case (5)
#   SKV_BENCH_INSTALL       a game install (the folder that holds _retail_)
#   SKV_BENCH_UI_SOURCE     Blizzard's UI source of the same build, for its
#                           compile floor; with SKV_BENCH_INSTALL, the cases
#                           with Blizzard's UI on run
#   SKV_BENCH_DEFINITIONS   the install's table definitions (the folder that
#                           skv-casc-build's --definitions named); without
#                           them Blizzard's files stop at their first
#                           interface text, and the cases measure less
#   SKV_BENCH_ADDONS        folders that hold real addons, colon-separated;
#                           each of Ace3, Bartender4, OmniCC, BigWigs, DBM
#                           and Details found there is a case (an addon
#                           folder, or a workspace folder holding it)
#                           (Ace3 found there is also the --headless-check case)
#   SKV_BENCH_MICRO=1       also the Google Benchmark figures of the load
#                           pipeline and of the message frames, the default
#                           chat frame's among them (built in the build folder)
# Not run by CI: the figures depend on the machine and its load.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs="${SKV_BENCH_RUNS:-5}"
jobs="${SKV_BENCH_JOBS:-$(nproc)}"

if ! command -v lua5.1 >/dev/null 2>&1; then
  apt-get update
  apt-get install -y --no-install-recommends lua5.1
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Builds the program of the source tree $1 in $2 and prints its path.
build_app() {
  local source=$1 build=$2 targets=(skv-app)
  if [[ "${SKV_BENCH_MICRO:-}" == 1 ]]; then targets+=(skv_app_services_bench skv_lua_bench); fi
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKV_BUILD_BENCHMARKS=ON "${launcher[@]}" >/dev/null
  cmake --build "$build" --parallel "$jobs" --target "${targets[@]}" >/dev/null
  echo "$build/bin/skv-app"
}

build="${SKV_BENCH_BUILD_DIR:-$root/build-bench}"
if [[ -n "${SKV_BENCH_APP:-}" ]]; then
  after_app=$SKV_BENCH_APP
else
  after_app=$(build_app "$root" "$build")
fi
before_app=
if [[ -n "${SKV_BENCH_BEFORE:-}" ]]; then
  if [[ -d "$SKV_BENCH_BEFORE" ]]; then
    before_app=$(build_app "$SKV_BENCH_BEFORE" "$SKV_BENCH_BEFORE/build-bench")
  else
    before_app=$SKV_BENCH_BEFORE
  fi
fi
apps=("$after_app")
if [[ -n "$before_app" ]]; then apps=("$before_app" "$after_app"); fi

work=$(mktemp -d)
# The data folder program $2 uses for the one set up at $1: a copy of it
# made at the program's first use. The programs may not share one: the
# compiled-chunk cache keeps one file a chunk name, so two programs with
# different bootstraps would each compile theirs again at every turn.
data_of() {
  local base=$1 app=$2 i
  for i in "${!apps[@]}"; do
    if [[ ${apps[$i]} == "$app" ]]; then
      if [[ ! -d "$base.$i" ]]; then
        mkdir -p "$base"
        cp -r "$base" "$base.$i"
      fi
      echo "$base.$i"
      return
    fi
  done
  echo "$base"
}
xvfb=
cleanup() {
  if [[ -n "$xvfb" ]]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Files of about 20 KB: functions, tables and strings in the proportions of
# an ordinary addon; one lua5.1 process writes them all.
cat >"$work/gen.lua" <<'LUA'
local addon, dir, files = ...
for file = 1, tonumber(files) do
  local out = assert(io.open(dir .. "/Code" .. file .. ".lua", "wb"))
  out:write("local addonName, ns = ...\n")
  out:write("ns.M", file, " = ns.M", file, " or {}\n")
  out:write("local M = ns.M", file, "\n")
  for f = 1, 40 do
    local text = ([[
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
]]):gsub("%$(%w+)", { f = tostring(f), file = tostring(file), addon = addon })
    out:write(text)
  end
  out:write('_G["', addon, '_Files"] = (_G["', addon, '_Files"] or 0) + 1\n')
  out:close()
end
LUA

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
  lua5.1 "$work/gen.lua" "$name" "$dir" "$files"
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

# Runs the command once and prints its wall and CPU (user and system, its
# children included) milliseconds.
wall_cpu_ms() {
  local TIMEFORMAT='%3R %3U %3S'
  { time "$@" >/dev/null 2>&1 || true; } 2>&1 | awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }'
}

# Runs `case_fn app` for each program: one warm-up each, then `runs` rounds
# in which the programs take turns. Prints, per program, the median wall
# milliseconds and the median CPU milliseconds: "wall cpu" a program.
paired_medians() {
  local case_fn=$1 i round
  for i in "${!apps[@]}"; do wall_cpu_ms "$case_fn" "${apps[$i]}" >/dev/null; done
  : >"$work/times"
  for round in $(seq 1 "$runs"); do
    for i in "${!apps[@]}"; do echo "$i $(wall_cpu_ms "$case_fn" "${apps[$i]}")" >>"$work/times"; done
  done
  for i in "${!apps[@]}"; do
    echo "$(awk -v i="$i" '$1 == i { print $2 }' "$work/times" | median)" \
      "$(awk -v i="$i" '$1 == i { print $3 }' "$work/times" | median)"
  done | tr '\n' ' '
}

# The median wall milliseconds of `runs` runs of a command, after a warm-up.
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

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }

# One row: the case, its figures for each program, the floor they are set
# against (when there is one) and each figure's multiple of it, the goal.
# Figures are given as "before after" (or "after" alone).
row() {
  local name=$1 figures=$2 floor=$3 goal=$4 unit=${5:-ms} text="" f
  local values=()
  read -r -a values <<<"$figures"
  if ((${#values[@]} == 0)); then text=$(printf '%9s %9s' - -); elif ((${#values[@]} == 2)); then text=$(printf '%9s %9s' "${values[0]}" "${values[1]}"); else text=$(printf '%9s %9s' - "${values[0]}"); fi
  local ratios=""
  if [[ -n "$floor" && ${#values[@]} -gt 0 ]]; then
    for f in "${values[@]}"; do ratios+=$(printf ' %6s' "$(ratio "$f" "$floor")x"); done
    if ((${#values[@]} == 1)); then ratios=$(printf ' %6s%s' - "$ratios"); fi
  else
    ratios=$(printf ' %6s %6s' - -)
  fi
  printf '%-44s %s %4s %8s%s   %s\n' "$name" "$text" "$unit" "${floor:--}" "$ratios" "$goal"
}

header() {
  printf '%-44s %9s %9s %4s %8s %6s %6s   %s\n' case before after unit floor before after goal
}

# Each program's wall figures from paired_medians' output.
walls() { awk '{ for (i = 1; i <= NF; i += 2) printf "%s ", $i }' <<<"$1"; }
cpus() { awk '{ for (i = 2; i <= NF; i += 2) printf "%s ", $i }' <<<"$1"; }

echo "load at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "before: ${before_app:-(none)}"
echo "after:  $after_app"
echo
header

# --- The window: start to its first settled frame ---------------------------
# The start of a one-file addon to its first settled frame saved
# (SKV_SAVE_FRAME closes the window after it). The figure ends when the saved
# frame's PNG is written and the window has closed: the encoding and the
# closing are in it.
window_display=
start_xvfb() {
  [[ -n "$xvfb" ]] && return 0
  command -v Xvfb >/dev/null 2>&1 || return 1
  # The server picks a free display and writes its number to the file.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  local waited=0
  while [[ ! -s "$work/display" ]] && ((waited < 100)); do sleep 0.1; waited=$((waited + 1)); done
  [[ -s "$work/display" ]] || return 1
  window_display=":$(head -1 "$work/display")"
}

spin="$work/Spin/Spin"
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
mkdir -p "$work/window-data"
printf '{"active_workspace_path": "%s", "setup_complete": true}\n' "$work/Spin" >"$work/window-data/user_prefs.json"
window_start() {
  SKV_SANDBOX_DIR="$(data_of "$work/window-data" "$1")" DISPLAY="$window_display" SKV_SAVE_FRAME="$work/first-frame.png" "$1"
}
if start_xvfb; then
  figures=$(paired_medians window_start)
  row "window start to first settled frame, wall" "$(walls "$figures")" "" "<= 500 ms"
  row "  the same, CPU" "$(cpus "$figures")" "" ""
else
  echo "(no Xvfb: the window cases are skipped)"
fi

# --- Headless test runs beside the compile floor -----------------------------
run_tests_case_workspace=
run_tests_case_data="$work/data"
run_tests_case() {
  SKV_SANDBOX_DIR="$(data_of "$run_tests_case_data" "$1")" "$1" --run-tests --workspace "$run_tests_case_workspace"
}

lua_bare=$(time_median lua5.1 -e '')
for spec in one:1 small:8 medium:80 large:800; do
  name="Bench_${spec%%:*}"
  files=${spec##*:}
  make_addon "$name" "$files"
  addon="$work/$name/$name"
  mapfile -t lua_files < <(find "$addon" -maxdepth 1 -name '*.lua' | sort)
  mb=$(du -cb "${lua_files[@]}" | tail -1 | awk '{ printf "%.2f", $1 / 1048576 }')
  for app in "${apps[@]}"; do
    if ! SKV_SANDBOX_DIR="$(data_of "$work/data" "$app")" "$app" --run-tests --workspace "$work/$name" >"$work/check.log" 2>&1; then
      echo "$app --run-tests failed on $name:" >&2
      cat "$work/check.log" >&2
      exit 1
    fi
  done
  run_tests_case_workspace="$work/$name"
  paired=$(paired_medians run_tests_case)
  figures=$(walls "$paired")
  if [[ $name == Bench_one ]]; then
    row "--run-tests, one-file addon, vs lua5.1 -e ''" "$figures" "$lua_bare" "<= 3x"
    # The start-up's own cost, which the wall time hides on a busy machine.
    row "  the same, CPU" "$(cpus "$paired")" "" ""
  else
    floor_ms=$(time_median lua5.1 "$work/floor.lua" "${lua_files[@]}")
    row "--run-tests, $files generated files ($mb MB)" "$figures" "$floor_ms" ""
  fi
done
bare_start() { "$1" --help; }
row "skv-app --help (the program's bare start)" "$(walls "$(paired_medians bare_start)")" "$lua_bare" ""

# --- Real addons --------------------------------------------------------------
# A real addon runs as its own workspace (a folder holding a link to it); its
# floor compiles every .lua file under its folder.
IFS=: read -r -a addon_roots <<<"${SKV_BENCH_ADDONS:-}"
real_addon_case() {
  local addon=$1 goal=$2 found="" workspace="" folder
  for folder in "${addon_roots[@]}"; do
    [[ -n "$folder" ]] || continue
    if [[ -f "$folder/$addon/$addon.toc" ]]; then found="$folder/$addon"; break; fi
    if [[ -f "$folder/$addon/$addon/$addon.toc" ]]; then found="$folder/$addon/$addon"; break; fi
    # A workspace of several addons under the name (DBM's: DBM-Core and its modules).
    if compgen -G "$folder/$addon/*/*.toc" >/dev/null; then workspace="$folder/$addon"; break; fi
  done
  if [[ -n "$found" ]]; then
    mkdir -p "$work/real/$addon"
    ln -sfn "$(cd "$found" && pwd)" "$work/real/$addon/$addon"
    workspace="$work/real/$addon"
  fi
  if [[ -z "$workspace" ]]; then
    row "--run-tests, $addon" "" "" "$goal (not found)"
    return
  fi
  mapfile -t lua_files < <(find -L "$workspace" -name '*.lua' | sort)
  run_tests_case_workspace="$workspace"
  figures=$(walls "$(paired_medians run_tests_case)")
  floor_ms=$(time_median lua5.1 "$work/floor.lua" "${lua_files[@]}")
  row "--run-tests, $addon (${#lua_files[@]} files)" "$figures" "$floor_ms" "$goal"
}
if [[ -n "${SKV_BENCH_ADDONS:-}" ]]; then
  for addon in Ace3 Bartender4 OmniCC; do real_addon_case "$addon" "<= 1.5x"; done
  for addon in BigWigs DBM Details; do real_addon_case "$addon" "<= 1.3x"; done
fi

# --- The headless check and the default chat frame -------------------------------
# --headless-check of Ace3 (its libraries build tooltips from the game's
# template as they load): two loads, the headless start's and the check's.
check_case_workspace=
check_case_data="$work/check-data"
check_case() {
  SKV_SANDBOX_DIR="$(data_of "$check_case_data" "$1")" "$1" --headless-check --workspace "$check_case_workspace"
}
for folder in "${addon_roots[@]}"; do
  [[ -n "$folder" ]] || continue
  ace="$folder/Ace3"
  if [[ -f "$ace/Ace3/Ace3.toc" ]]; then ace="$ace/Ace3"; fi
  if [[ -f "$ace/Ace3.toc" ]]; then
    mkdir -p "$work/check/Ace3"
    ln -sfn "$(cd "$ace" && pwd)" "$work/check/Ace3/Ace3"
    check_case_workspace="$work/check/Ace3"
    break
  fi
done
if [[ -n "$check_case_workspace" ]]; then
  paired=$(paired_medians check_case)
  row "--headless-check, Ace3, wall" "$(walls "$paired")" "" ""
  row "  the same, CPU" "$(cpus "$paired")" "" ""
fi

# 100,000 DEFAULT_CHAT_FRAME:AddMessage in one test: the frame keeps its
# history and every line reaches the console.
chat="$work/Bench_chat/Bench_chat"
mkdir -p "$chat/skv_tests"
printf '## Interface: 110200\n## Title: Bench_chat\nBench_chat.lua\n' >"$chat/Bench_chat.toc"
echo 'Bench_chat_Loaded = true' >"$chat/Bench_chat.lua"
cat >"$chat/skv_tests/chat_test.lua" <<'LUA'
C_SKV.RegisterTest("prints 100,000 lines", function()
  local frame = DEFAULT_CHAT_FRAME
  for i = 1, 100000 do frame:AddMessage("message number " .. i, 1, 1, 0) end
end)
LUA
run_tests_case_workspace="$work/Bench_chat"
run_tests_case_data="$work/data"
paired=$(paired_medians run_tests_case)
row "--run-tests, 100,000 DEFAULT_CHAT_FRAME lines" "$(walls "$paired")" "" ""
row "  the same, CPU" "$(cpus "$paired")" "" ""

# --- Blizzard's UI --------------------------------------------------------------
# The median milliseconds of `runs` reloads over the tool server, each after
# a pause, as an author's saves come; with a fifth argument, that file is
# saved (a line added) just before each reload; a sixth replaces the tool
# call's name and arguments.
mcp_reload_median() {
  local app=$1 data=$2 workspace=$3 pause=$4 saved=${5:-} call=${6:-'"name":"reload","arguments":{}'} start times=()
  data=$(data_of "$data" "$app")
  coproc MCP { SKV_SANDBOX_DIR="$data" "$app" --mcp --workspace "$workspace" 2>/dev/null; }
  echo '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}}' >&"${MCP[1]}"
  read -r _ <&"${MCP[0]}"
  for i in $(seq 1 "$runs"); do
    sleep "$pause"
    if [[ -n "$saved" ]]; then echo "-- save $i" >>"$saved"; fi
    start=$(now_ms)
    echo "{\"jsonrpc\":\"2.0\",\"id\":$((i + 1)),\"method\":\"tools/call\",\"params\":{$call}}" >&"${MCP[1]}"
    read -r _ <&"${MCP[0]}"
    times+=($(($(now_ms) - start)))
  done
  exec {MCP[1]}>&-
  wait "$MCP_PID" || true
  printf '%s\n' "${times[@]}" | median
}

# The running window of each program in turn, with the data folder $1:
# `settle` seconds after its start, its resident memory in MB (VmRSS; shared
# libraries and the GL driver included), then the CPU it takes over the next
# 10 seconds in percent of one core, and its main thread's share apart
# (under Xvfb the software renderer's threads take most of the rest, where a
# real machine's graphics card would do that work). One at a time, since two
# windows at once take each other's cores and the software renderer's.
# Prints "rss cpu main" a program, on one line.
window_idle_figures() {
  local data=$1 settle=$2 app pid hz rss cpu main
  hz=$(getconf CLK_TCK)
  for app in "${apps[@]}"; do
    SKV_SANDBOX_DIR="$(data_of "$data" "$app")" DISPLAY="$window_display" "$app" >/dev/null 2>&1 &
    pid=$!
    sleep "$settle"
    rss=$(awk '/^VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status")
    cpu=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    main=$(awk '{ print $14 + $15 }' "/proc/$pid/task/$pid/stat")
    sleep 10
    awk -v r="$rss" -v t0="$cpu" -v m0="$main" -v hz="$hz" \
      -v t1="$(awk '{ print $14 + $15 }' "/proc/$pid/stat")" \
      -v m1="$(awk '{ print $14 + $15 }' "/proc/$pid/task/$pid/stat")" \
      'BEGIN { printf "%s %.0f %.0f ", r, (t1 - t0) / hz * 10, (m1 - m0) / hz * 10 }'
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
# Field n (1 rss, 2 cpu, 3 main) of each program from window_idle_figures.
idle_field() { awk -v n="$2" '{ for (i = n; i <= NF; i += 3) printf "%s ", $i }' <<<"$1"; }

if [[ -n "$window_display" ]]; then
  figures=$(window_idle_figures "$work/window-data" 10)
  row "window CPU, an OnUpdate addon (% of a core)" "$(idle_field "$figures" 2)" "" "" "%"
  row "  its main thread" "$(idle_field "$figures" 3)" "" "" "%"
  row "window resident memory, one-file addon" "$(idle_field "$figures" 1)" "" "" MB
fi

if [[ -n "${SKV_BENCH_INSTALL:-}" && -n "${SKV_BENCH_UI_SOURCE:-}" ]]; then
  # A data folder for Blizzard's UI: the settings, and the install's table
  # definitions where the program looks for them.
  blizzard_data() {
    mkdir -p "$1"
    if [[ -n "${SKV_BENCH_DEFINITIONS:-}" ]]; then cp -r "$SKV_BENCH_DEFINITIONS" "$1/dbd"; fi
  }
  data="$work/blizzard-data"
  blizzard_data "$data"
  printf '{"retail_install_path": "%s", "load_blizzard_ui": true}\n' "$SKV_BENCH_INSTALL" >"$data/user_prefs.json"
  addon="$work/Bench_one/Bench_one"
  mapfile -t ui_files < <(find "$SKV_BENCH_UI_SOURCE/Interface/AddOns" -name '*.lua' | sort)
  mapfile -t lua_files < <(find "$addon" -maxdepth 1 -name '*.lua' | sort)
  floor_ms=$(time_median lua5.1 "$work/floor.lua" "${ui_files[@]}" "${lua_files[@]}")
  run_tests_case_workspace="$work/Bench_one"
  run_tests_case_data="$data"
  paired=$(paired_medians run_tests_case)
  row "--run-tests with Blizzard's UI ($((${#ui_files[@]} + 1)) files)" "$(walls "$paired")" "$floor_ms" "<= 2.5x"
  row "  the same, CPU" "$(cpus "$paired")" "" ""
  # The check loads the one-file addon twice, its first load without
  # Blizzard's UI and its reload with it: Blizzard's UI once, as the test
  # run loads it.
  check_case_workspace="$work/Bench_one"
  check_case_data="$data"
  paired=$(paired_medians check_case)
  row "--headless-check with Blizzard's UI, wall" "$(walls "$paired")" "" ""
  row "  the same, CPU" "$(cpus "$paired")" "" "about the test run's"

  if [[ -n "$window_display" ]]; then
    data="$work/window-blizzard-data"
    blizzard_data "$data"
    printf '{"retail_install_path": "%s", "load_blizzard_ui": true, "active_workspace_path": "%s", "setup_complete": true}\n' \
      "$SKV_BENCH_INSTALL" "$work/Bench_one" >"$data/user_prefs.json"
    figures=$(window_idle_figures "$data" 30)
    row "window resident memory, Blizzard's UI, 30 s" "$(idle_field "$figures" 1)" "" "<= 400 MB" MB
    row "window CPU, Blizzard's UI, idle (% of a core)" "$(idle_field "$figures" 2)" "" "" "%"
    row "  its main thread" "$(idle_field "$figures" 3)" "" "" "%"
  fi

  # The reload road as an author meets it: the addon's file is saved before
  # each reload, so only the developer's files changed since the state set
  # up ahead was made.
  for pause in 12 3; do
    figures=""
    for app in "${apps[@]}"; do
      figures+="$(mcp_reload_median "$app" "$work/blizzard-data" "$work/Bench_one" "$pause" "$addon/Code1.lua") "
    done
    row "reload over --mcp, Blizzard's UI, saves ${pause} s apart" "$figures" "" "<= 60 ms"
  done
fi

# --- A large SavedVariables database ---------------------------------------------
# An addon whose database (100,000 records, about 15 MB written) goes through
# every reload: written out from the old state, to disk, and read into the new.
saved="$work/Bench_saved/Bench_saved"
mkdir -p "$saved" "$work/saved-data"
printf '## Interface: 110005\n## Title: Bench_saved\n## SavedVariables: Bench_savedDB\nBench_saved.lua\n' \
  >"$saved/Bench_saved.toc"
cat >"$saved/Bench_saved.lua" <<'LUA'
local frame = CreateFrame("Frame")
frame:RegisterEvent("ADDON_LOADED")
frame:SetScript("OnEvent", function(_, _, name)
  if name ~= "Bench_saved" or Bench_savedDB then return end
  local db = {}
  for i = 1, 100000 do
    db[i] = { name = "item " .. i % 1000, count = i % 5000, flag = i % 2 == 0, t = i / 7, sub = { i % 100, 3 } }
  end
  Bench_savedDB = db
end)
LUA
figures=""
for app in "${apps[@]}"; do
  figures+="$(mcp_reload_median "$app" "$work/saved-data" "$work/Bench_saved" 1) "
done
row "reload over --mcp, 15 MB SavedVariables" "$figures" "" ""
# The game's /reload (the slash command's tool) writes the database to disk as well.
figures=""
for app in "${apps[@]}"; do
  figures+="$(mcp_reload_median "$app" "$work/saved-data" "$work/Bench_saved" 1 "" \
    '"name":"slash_command","arguments":{"command":"/reload"}') "
done
row "/reload over --mcp, 15 MB SavedVariables" "$figures" "" ""

echo
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

if [[ "${SKV_BENCH_MICRO:-}" == 1 && -x "$build/skv-app/skv_app_services_bench" ]]; then
  (cd "$root" && "$build/skv-app/skv_app_services_bench" --benchmark_filter='Reload|Load')
fi
if [[ "${SKV_BENCH_MICRO:-}" == 1 && -x "$build/skv-lua/skv_lua_bench" ]]; then
  (cd "$root" && "$build/skv-lua/skv_lua_bench" --benchmark_filter='AddMessages')
fi
