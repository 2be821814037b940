#!/usr/bin/env bash
# Installs the Debian packages that building, testing and playing Shearball need.
# Idempotent: prints nothing when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev libglew-dev libgl1-mesa-dev libegl-dev libimgui-dev libstb-dev
  libbullet-dev nlohmann-json3-dev libsqlite3-dev libspdlog-dev libfmt-dev
  libglm-dev libcli11-dev
  fonts-dejavu-core xvfb xauth imagemagick
  # The browser build and its test: Debian's emscripten (with node-acorn), the tools that
  # fetch and unpack Debian's source packages and make SQLite's amalgamation, Chromium.
  emscripten node-acorn dpkg-dev tcl chromium
  # Fuzz targets: clang with libFuzzer and its sanitizer runtimes.
  clang-14 libclang-rt-14-dev
)
# Node and npm run emscripten's tools and the browser test; a machine may bring its own
# Node (with its own npm), which Debian's packages would conflict with.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
# The ray benchmark's reference (bench/platform/physics); the game never uses it.
if [ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ]; then packages+=(libembree-dev); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO=sudo
  else
    echo "setup: these Debian packages are missing: ${missing[*]}" >&2
    echo "setup: run this script as root (or with sudo) once to install them:" >&2
    echo "       sudo $0" >&2
    exit 1
  fi
else
  SUDO=
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
