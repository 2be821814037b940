#!/usr/bin/env bash
# Sets up, builds and runs every test, in both configurations:
#   1. the sanitizer Debug build (AddressSanitizer + UndefinedBehaviorSanitizer) with the
#      window front end: unit, end-to-end and window tests (SDL's offscreen driver);
#   2. the Release build of the game, the tools and the benchmarks: the same tests again
#      (optimised code meets other timings and reuses memory sooner);
#   3. a short fuzz run (scripts/fuzz.sh: about 12 s for each of the five targets);
#   4. the browser build and its test in headless Chromium (scripts/web.sh --test).
# Test output shows failures and a summary (scripts/ctest-brief.sh). Each step prints its
# CPU time (user + system seconds) when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."

step() {
  local name=$1
  shift
  local start
  start=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  "$@"
  # Children's CPU time, in clock ticks, as the kernel counts it for this shell.
  local ticks
  ticks=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  echo "test.sh: $name took $(( (ticks - start) / $(getconf CLK_TCK) )) s of CPU time"
}

scripts/setup.sh
step "debug build" bash -c 'cmake --preset debug >/dev/null && cmake --build --preset debug'
step "debug tests" scripts/ctest-brief.sh --preset debug
step "release build" bash -c 'cmake --preset release >/dev/null && cmake --build --preset release'
step "release tests" scripts/ctest-brief.sh --preset release
step "fuzzing" scripts/fuzz.sh 12
step "browser build and tests" scripts/web.sh --test
