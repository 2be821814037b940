#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan, preset "fuzz"), seeds them from
# content/ and runs each for a while. What a run finds is kept under build/fuzz/findings/
# (reproduce with: build/fuzz/fuzz/<target> <file>); the corpus grows in build/fuzz/corpus/.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# Default: 12 s for each of the five targets (the test command's short run). Long runs:
#   scripts/fuzz.sh 3600 fuzz_scene        # an hour on the scene reader
#   FUZZ_JOBS=4 scripts/fuzz.sh 7200       # four processes per target
# Exits non-zero when a target crashed, leaked, hung (over 10 s on one input) or ran out
# of memory.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-12}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_scene fuzz_template fuzz_asset fuzz_build_list fuzz_settings)
jobs=${FUZZ_JOBS:-1}

cmake --preset fuzz >/dev/null
# Only the targets and the seed writer: the game's programs and examples are not fuzzed.
cmake --build --preset fuzz -j4 --target make_seeds fuzz_scene fuzz_template fuzz_asset \
  fuzz_build_list fuzz_settings >/dev/null
build=build/fuzz
"$build/fuzz/make_seeds" content "$build/seeds" >/dev/null

status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  dict=()
  [ "$t" = fuzz_settings ] || dict=(-dict=fuzz/content.dict)
  log="$build/findings/$t.log"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1
        -artifact_prefix="$findings/" "${dict[@]}")
  if [ "$jobs" -gt 1 ]; then args+=(-fork="$jobs" -ignore_crashes=1); fi
  start=$(date +%s)
  if "$build/fuzz/$t" "${args[@]}" "$corpus" "$build/seeds/$t" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
    echo "fuzz: $t ran $(( $(date +%s) - start )) s, ${runs:-?} inputs, nothing found"
  else
    status=1
    echo "fuzz: $t FOUND A PROBLEM (log: $log; inputs: $findings/)" >&2
    grep -m3 -E 'ERROR|runtime error|SUMMARY' "$log" >&2 || tail -5 "$log" >&2
  fi
  # With -fork, findings are files named crash-*/leak-*/timeout-*/oom-* under the prefix.
  if ls "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-* >/dev/null 2>&1; then status=1; fi
done
exit $status
