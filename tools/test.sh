#!/usr/bin/env bash
# Builds and runs every test: a Release build first, then the game's own self-check run
# (--autotest, headless), then the tests again with the address and undefined-behaviour
# sanitizers. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="$(nproc)"
# Rendered tests get a real GL context from Mesa's software rasteriser, with no X server.
export SDL_VIDEODRIVER=offscreen

bash tools/setup.sh

echo "== Release build and tests"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --parallel "$jobs"
ctest --test-dir build/release --output-on-failure --parallel "$jobs"

echo "== Self-check run (--autotest, headless)"
# A fresh per-user folder: no player's save, no mods. The run's PASS and FAIL lines are
# totalled; it fails on a non-zero exit code or without its closing AUTOTEST line.
autotest_user="$(mktemp -d)"
autotest_log="build/release/autotest.log"
trap 'rm -rf "$autotest_user"' EXIT
set +e
GRIVVY_USER_DIR="$autotest_user" timeout --kill-after=10 1800 \
  build/release/grivvy --headless --autotest >"$autotest_log" 2>&1
autotest_code=$?
set -e
cat "$autotest_log"
echo "$(grep -c '^PASS  ' "$autotest_log" || true) passed," \
  "$(grep -c '^FAIL  ' "$autotest_log" || true) failed"
if ! grep -Eq '^AUTOTEST (PASS|FAIL) \([0-9]+ failures\)$' "$autotest_log"; then
  echo "self-check run: no closing AUTOTEST line (exit code $autotest_code)" >&2
  exit 1
fi
if [ "$autotest_code" -ne 0 ]; then
  echo "self-check run: exit code $autotest_code" >&2
  exit 1
fi

echo "== Sanitizer build and tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGRIVVY_SANITIZE=ON -DGRIVVY_TESTS_ONLY=ON >/dev/null
cmake --build build/asan --parallel "$jobs"
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
  ctest --test-dir build/asan --output-on-failure --parallel "$jobs"
