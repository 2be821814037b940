#!/usr/bin/env bash
# Builds the browser build of the game (WebAssembly + WebGL2) and serves it on 127.0.0.1
# for a person to open, or runs its browser test or benchmark in headless Chromium.
#
#   scripts/web.sh [--port N]     build, then serve build/wasm/web/ until Ctrl-C
#   scripts/web.sh --build-only   build only
#   scripts/web.sh --test         build, then run the browser test (web/test/)
#   scripts/web.sh --bench        build, then measure size, start-up and frame rates
#   options: --jobs N (parallel build jobs, default 4)
#
# The libraries come from scripts/web-deps.sh, built once per machine (minutes) and reused
# from its cache afterwards (seconds). Open the address it prints in a browser with WebGL2
# (Chrome/Edge 112+, Firefox 121+, Safari 18.2+), on a phone or in a desktop browser's
# phone view.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=serve
port=0
jobs=4
while [ $# -gt 0 ]; do
  case $1 in
    --build-only) mode=build; shift ;;
    --test) mode=test; shift ;;
    --bench) mode=bench; shift ;;
    --port) port=${2:?--port needs a number}; shift 2 ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
case $port in ''|*[!0-9]*) echo "web: --port wants a port number, not '$port'" >&2; exit 2 ;; esac
case $jobs in ''|*[!0-9]*|0) echo "web: --jobs wants a positive number, not '$jobs'" >&2; exit 2 ;; esac

scripts/setup.sh
started=$SECONDS
deps=$(scripts/web-deps.sh --jobs "$jobs")
echo "web: libraries ready in $((SECONDS - started)) s ($deps)"
started=$SECONDS
# A build folder configured before the switch to WebAssembly's own exceptions keeps the old
# flags in its cache (a toolchain's flags count only on the first configure): start it anew.
if [ -f build/wasm/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_FLAGS:STRING=.*-fwasm-exceptions' build/wasm/CMakeCache.txt; then
  echo "web: build/wasm was configured with older compiler flags; configuring it anew"
  rm -f build/wasm/CMakeCache.txt
fi
cmake --preset wasm -DSHEARBALL_WEB_DEPS="$deps" >/dev/null
cmake --build --preset wasm -j "$jobs"
echo "web: page built in $((SECONDS - started)) s: build/wasm/web/"

npm_ready() {
  # The test's packages exactly as locked; installed again only when the lock changes.
  local lock stamp=web/node_modules/.shearball-lock
  lock=$(sha256sum web/package-lock.json | cut -d' ' -f1)
  if [ "$(cat "$stamp" 2>/dev/null)" != "$lock" ]; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
    echo "$lock" > "$stamp"
  fi
}

case $mode in
  build) ;;
  serve) exec node web/server.mjs --port "$port" build/wasm/web ;;
  test)
    npm_ready
    # The desktop programs the browser build is held against (web/test/same-game.test.mjs).
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$jobs" --target shearball shearball-author
    # One file after the other: both want the CPU (Chromium's SwiftShader, the Node builds).
    (cd web && node --test test/page.test.mjs && node --test test/same-game.test.mjs)
    ;;
  bench)
    npm_ready
    node web/bench/startup.mjs build/wasm/web
    ;;
esac
