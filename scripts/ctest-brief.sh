#!/usr/bin/env bash
# ctest showing what needs reading: the tests that failed (with their output) and the
# summary. Passed and skipped tests are left out (the summary lists the skipped ones).
# Arguments go to ctest:  scripts/ctest-brief.sh --preset debug -R Content
# At a terminal, plain `ctest --preset debug` is brief too (one progress line).
set -uo pipefail
ctest "$@" 2>&1 | grep -Ev '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*( +Passed|\*\*\*Skipped) +[0-9.]+ sec$'
exit "${PIPESTATUS[0]}"
