#!/usr/bin/env bash
# Sets up, builds and runs every test: the sanitizer build (unit and end-to-end tests),
# then a Release build of the game and benchmarks so they are known to compile.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
scripts/ctest-brief.sh --preset debug
cmake --preset release >/dev/null
cmake --build --preset release
