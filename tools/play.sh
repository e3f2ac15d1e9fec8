#!/usr/bin/env bash
# Builds the game (Release) and starts it; every argument goes to the game.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --parallel "$(nproc)"
exec build/release/grivvy "$@"
