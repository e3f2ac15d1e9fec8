#!/usr/bin/env bash
# Builds and runs every test: a Release build and its tests, the game's own self-check run
# (--autotest, headless), then the same again built with the address and undefined-behaviour
# sanitizers, where any sanitizer report fails the run, and last each fuzz target for a short
# fixed time (tools/fuzz.sh). Prints each stage's time and exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc)"
# Rendered tests get a real GL context from Mesa's software rasteriser, with no X server.
export SDL_VIDEODRIVER=offscreen
# Sanitizers stop at the first report and print where it came from.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# ---- stages and their times ----
stage_name=""
stage_start=0
end_stage() {
  if [ -n "$stage_name" ]; then
    echo "== $stage_name: $((SECONDS - stage_start)) s"
  fi
  stage_name=""
}
stage() {
  end_stage
  stage_name="$1"
  stage_start=$SECONDS
  echo "== $stage_name"
}

autotest_users=()
autotest_log=""  # the log of the latest self-check run
cleanup() {
  end_stage
  for dir in "${autotest_users[@]}"; do rm -rf "$dir"; done
}
trap cleanup EXIT

# Runs `grivvy --headless --autotest` with a fresh per-user folder (no player's save, no mods),
# totals its PASS and FAIL lines and fails on a non-zero exit code, without the closing
# AUTOTEST line, or, with "sanitized", on any sanitizer report. Further arguments go to the
# game (a run with --players=2 has the co-op check, one with --touch the touch controls' checks);
# such a run keeps a log of its own.
run_autotest() {
  local build="$1" sanitized="${2:-}"
  shift $(($# < 2 ? $# : 2))
  local user log code
  user="$(mktemp -d)"
  autotest_users+=("$user")
  log="$build/autotest.log"
  if [ $# -gt 0 ]; then log="$build/autotest_$(printf '%s' "$*" | tr -cd 'a-z0-9').log"; fi
  autotest_log="$log"
  set +e
  # The time-out keeps a stuck run from hanging CI.
  GRIVVY_USER_DIR="$user" timeout --kill-after=10 1800 \
    "$build/grivvy" --headless --autotest "$@" >"$log" 2>&1
  code=$?
  set -e
  cat "$log"
  echo "$(grep -c '^PASS  ' "$log" || true) passed," \
    "$(grep -c '^FAIL  ' "$log" || true) failed"
  if [ -n "$sanitized" ] &&
    grep -Eq 'ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:|SUMMARY: [A-Za-z]+Sanitizer' "$log"; then
    echo "self-check run ($build): a sanitizer report" >&2
    exit 1
  fi
  if ! grep -Eq '^AUTOTEST (PASS|FAIL) \([0-9]+ failures\)$' "$log"; then
    echo "self-check run ($build): no closing AUTOTEST line (exit code $code)" >&2
    exit 1
  fi
  if [ "$code" -ne 0 ]; then
    echo "self-check run ($build): exit code $code" >&2
    exit 1
  fi
}

stage "Set-up"
bash tools/setup.sh

stage "Release build"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRIVVY_TESTS=ON >/dev/null
cmake --build build/release --parallel "$jobs"

stage "Release tests"
ctest --test-dir build/release --output-on-failure --parallel "$jobs"

stage "Self-check run (--autotest, headless)"
run_autotest build/release
# The touch controls' checks need the controls on: a second, short run.
run_autotest build/release "" --only=touch_controls.cpp --touch

stage "Self-check run with two players (--players=2)"
run_autotest build/release "" --players=2
# The HUD's check of one shared camera needs two pets from the start: it must have passed.
if ! grep -q '^PASS  hud: merged camera -> single-pane layout' "$autotest_log"; then
  echo "self-check run with two players: the HUD's shared-camera check did not pass" >&2
  exit 1
fi

stage "Sanitizer build"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGRIVVY_SANITIZE=ON -DGRIVVY_TESTS=ON >/dev/null
cmake --build build/asan --parallel "$jobs"

stage "Sanitizer tests"
ctest --test-dir build/asan --output-on-failure --parallel "$jobs"

stage "Self-check run under the sanitizers"
run_autotest build/asan sanitized

stage "Fuzz targets (clang build, 20 s each)"
bash tools/fuzz.sh 20

end_stage
