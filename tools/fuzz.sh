#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (build/fuzz) and runs each for a fixed time
# on its seed corpus and dictionary, at most FUZZ_JOBS (4) at once. Fails on any finding: a
# crash, a sanitizer report, a leak, a hang (-timeout) or running out of memory (-rss_limit_mb).
#
#   bash tools/fuzz.sh              # every target for 20 s (what CI runs)
#   bash tools/fuzz.sh 600          # every target for 10 minutes
#   bash tools/fuzz.sh 600 save png # only these targets
#
# New inputs that reach new code are kept in build/fuzz/corpus/<target>/ (a later run starts
# from them); a finding is written to build/fuzz/findings/<target>/ and its report printed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
shift || true
jobs="${FUZZ_JOBS:-4}"
build=build/fuzz
# Per input: longer than this counts as a hang (s); more memory than this as running out (MB).
unit_timeout=10
rss_limit=2048

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" -DGRIVVY_FUZZ=ON -DGRIVVY_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz --parallel "${FUZZ_BUILD_JOBS:-$(nproc)}"

# The targets make their temporary per-user folders in here; nothing reaches the player's.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && command -v llvm-symbolizer >/dev/null; then
  export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer)"
fi

# Runs one target; its whole output goes to $scratch/<target>.log.
run_target() {
  local name="$1"
  local corpus="$build/corpus/$name" findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  # New inputs go to the first folder, so the seeds in fuzz/corpus stay as they are; earlier
  # findings (tests/fixtures/fuzz/<target>) run first, under the same limits.
  local seeds=("fuzz/corpus/$name")
  [ -d "tests/fixtures/fuzz/$name" ] && seeds+=("tests/fixtures/fuzz/$name")
  # close_fd_mask hides the game's own console lines; libFuzzer's reports still show.
  "$build/fuzz/fuzz_$name" "$corpus" "${seeds[@]}" -dict="fuzz/dict/$name.dict" \
    -max_total_time="$seconds" -timeout="$unit_timeout" -rss_limit_mb="$rss_limit" \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" \
    >"$scratch/$name.log" 2>&1
}

# One line a target: its runs, speed and coverage, or the finding.
report() {
  local name="$1" code="$2" log="$scratch/$1.log"
  local runs speed last
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
  last="$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)"
  if [ "$code" -eq 0 ]; then
    echo "fuzz $name: ${runs:-?} runs, ${speed:-?} exec/s, ${last:-no coverage line}: no finding"
  else
    tail -n 80 "$log"
    echo "fuzz $name: a finding (exit code $code), input kept in $build/findings/$name/" >&2
  fi
}

declare -A pids=()
failed=0
wait_one() {
  local done_pid code=0 name
  wait -n -p done_pid "${!pids[@]}" || code=$?
  name="${pids[$done_pid]}"
  unset "pids[$done_pid]"
  report "$name" "$code" || true
  [ "$code" -eq 0 ] || failed=1
}
for name in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$name" ] || { echo "fuzz: no target $name" >&2; exit 1; }
  while [ ${#pids[@]} -ge "$jobs" ]; do wait_one; done
  run_target "$name" &
  pids[$!]="$name"
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done
exit "$failed"
