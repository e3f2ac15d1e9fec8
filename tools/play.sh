#!/usr/bin/env bash
# Builds the game (Release) and starts it; every argument goes to the game.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
# Playing needs no tests: they are left out (tools/test.sh turns them back on).
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRIVVY_TESTS=OFF >/dev/null
cmake --build build/release --parallel "$(nproc)" --target grivvy
exec build/release/grivvy "$@"
