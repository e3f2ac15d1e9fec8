#!/usr/bin/env bash
# Builds and runs every test: a Release build first, then the tests again with the address and
# undefined-behaviour sanitizers. Exits non-zero on any failure.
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

echo "== Sanitizer build and tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGRIVVY_SANITIZE=ON -DGRIVVY_TESTS_ONLY=ON >/dev/null
cmake --build build/asan --parallel "$jobs"
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
  ctest --test-dir build/asan --output-on-failure --parallel "$jobs"
