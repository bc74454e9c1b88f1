#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own, replays the
# inputs that once crashed the readers or cost them out of proportion to
# their size, then
# runs every harness for SECONDS. Fails on any finding, naming the harness
# and the file that reproduces it.
#
#   scripts/fuzz.sh SECONDS [HARNESS...]
#
# SKV_FUZZ_BUILD_DIR names the build folder (build-fuzz), SKV_FUZZ_OPT the
# optimisation flags, SKV_JOBS the parallel compiles.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "Usage: scripts/fuzz.sh SECONDS [HARNESS...]" >&2
  exit 2
fi
seconds=$1
shift

# The harnesses are the fuzz/<name>_fuzz.cpp files; a name that isn't one
# is refused before the long sanitized build, with the names there are.
known=()
for source in "$root"/fuzz/*_fuzz.cpp; do
  name=${source##*/}
  known+=("${name%_fuzz.cpp}")
done
for name in "$@"; do
  found=0
  for harness in "${known[@]}"; do
    if [ "$harness" = "$name" ]; then found=1; fi
  done
  if [ $found -eq 0 ]; then
    echo "There is no harness named '$name'. The harnesses are: ${known[*]}." >&2
    exit 2
  fi
done

build="${SKV_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${SKV_JOBS:-$(nproc)}"

# -O1 runs the harnesses fast, and line tables are enough for the stack
# traces. A short run gains little from that: SKV_FUZZ_OPT=-O0 compiles the
# sanitized libraries in about two thirds of the time.
opt="${SKV_FUZZ_OPT:--O1 -gline-tables-only}"
flags="$opt -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER=)
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$root"
  export CCACHE_NOHASHDIR=true
  # Every library compiles against a precompiled header, which ccache
  # takes only when told that no compile reads the time or defines its
  # own macros ahead of it.
  export CCACHE_SLOPPINESS=pch_defines,time_macros
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Fuzz \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_C_FLAGS_FUZZ=$flags" "-DCMAKE_CXX_FLAGS_FUZZ=$flags" \
  -DSKV_BUILD_TESTS=OFF -DSKV_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target skv_fuzzers --parallel "$jobs"

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for binary in "$build"/fuzz/fuzz_*; do harnesses+=("${binary##*/fuzz_}"); done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048)

# The inputs of fuzz/regressions, and large ones written here from their
# recipe, each run once: a reader that again crashes on one of them, or
# spends more than the per-input time or memory on it, fails the run.
regressions="$build/regressions"
rm -rf "$regressions"
mkdir -p "$regressions/json" "$regressions/casc_root" "$regressions/pkgmeta"
cp -r "$root/fuzz/regressions/." "$regressions/"
# One object of 80,000 members whose keys arrive in descending order.
awk 'BEGIN { printf "{"; for (i = 79999; i >= 0; --i) printf "\"k%06d\":1%s", i, (i ? "," : ""); printf "}" }' \
  >"$regressions/json/object-descending-keys.json"
# A .pkgmeta whose one line is an inline list of 2,000,000 items.
awk 'BEGIN { printf "tools-used: ["; for (i = 1; i < 2000000; ++i) printf "a,"; printf "a]\n" }' \
  >"$regressions/pkgmeta/long-inline-list.pkgmeta"
# A root manifest of 160,000 blocks of one file each.
{
  printf 'TSFM\x18\0\0\0\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
  block="$regressions/casc_root/block"
  printf '\x01\0\0\0\x02\0\0\0\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' >"$block"
  for _ in $(seq 18); do cat "$block" "$block" >"$block.next"; mv "$block.next" "$block"; done
  head -c $((160000 * 37)) "$block"
  rm "$block"
} >"$regressions/casc_root/many-blocks.root"

failed=()
for name in "${harnesses[@]}"; do
  binary="$build/fuzz/fuzz_$name"
  if [ ! -x "$binary" ]; then
    echo "There is no harness named '$name'. The harnesses are: ${known[*]}." >&2
    exit 2
  fi
  findings="$build/findings/$name"
  corpus="$build/corpus/$name"
  rm -rf "$findings"
  mkdir -p "$findings" "$corpus"
  log="$build/logs/$name.log"
  mkdir -p "$(dirname "$log")"
  if [ -d "$regressions/$name" ]; then
    replay=("$regressions/$name"/*)
    if ! "$binary" "${limits[@]}" -artifact_prefix="$findings/" "${replay[@]}" >"$log.regressions" 2>&1; then
      input=$(sed -n 's/^Running: //p' "$log.regressions" | tail -1)
      echo "fuzz $name: the regression input ${input:-of $regressions/$name} fails; see $log.regressions" >&2
      failed+=("$name")
      continue
    fi
    echo "fuzz $name: ${#replay[@]} regression inputs within the limits"
  fi
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds+=("$root/fuzz/corpus/$name")
  status=0
  "$binary" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "fuzz $name: ${executions:-0} executions"
  if [ $status -ne 0 ]; then
    crash=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    echo "fuzz $name: a finding, reproduced by ${crash:-an input not written out}; see $log" >&2
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
