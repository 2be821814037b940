#!/usr/bin/env bash
# Builds the libraries of the browser build with Debian's emscripten, from Debian's own
# source packages (SDL2, Bullet, SQLite, Dear ImGui, fmt) and header packages (GLM, spdlog,
# nlohmann-json, CLI11, stb), into a prefix cached per machine:
#
#     ${XDG_CACHE_HOME:-~/.cache}/shearball/web-deps-<key>
#
# <key> hashes this script, web/deps/, the emscripten version and the exact versions of
# the Debian packages, so the same inputs reuse the prefix (seconds) and changed ones build
# a new one (minutes). The source versions are those of the installed -dev packages, so the
# browser build uses the same library versions as the desktop one. A finished prefix is
# never changed; a build goes to a temporary folder first and is renamed when complete, so
# an interrupted or concurrent run never leaves a half-built prefix behind.
#
# Prints the prefix as its only line on standard output (progress goes to standard error)
# and points ${cache}/web-deps at it, which the wasm CMake preset uses by default.
#
#     scripts/web-deps.sh [--jobs N] [--rebuild]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

jobs=4
rebuild=0
while [ $# -gt 0 ]; do
  case $1 in
    --jobs) jobs=${2:?--jobs needs a number}; shift 2 ;;
    --rebuild) rebuild=1; shift ;;
    -h|--help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web-deps: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
case $jobs in ''|*[!0-9]*|0) echo "web-deps: --jobs wants a positive number, not '$jobs'" >&2; exit 2 ;; esac

say() { echo "web-deps: $*" >&2; }
die() { say "$*"; exit 1; }

for tool in emcc emcmake cmake ninja dpkg-query dpkg-source apt-get tclsh make cc sha256sum; do
  command -v "$tool" >/dev/null 2>&1 || die "'$tool' is missing: run scripts/setup.sh first"
done

# Debian packages whose sources are built, and those whose headers are copied.
built=(libsdl2-dev libbullet-dev libsqlite3-dev libimgui-dev libfmt-dev)
headers=(libglm-dev libspdlog-dev nlohmann-json3-dev libcli11-dev libstb-dev)
versions=$(dpkg-query -W -f='${Package}=${Version}\n' "${built[@]}" "${headers[@]}") ||
  die "some of ${built[*]} ${headers[*]} are not installed: run scripts/setup.sh first"

# The whole output, then its first line: `emcc --version | head -1` can kill emcc with a
# broken pipe.
emcc_version=$(emcc --version)
emcc_version=${emcc_version%%$'\n'*}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/shearball
key=$({ cat "$0" "$root"/web/deps/CMakeLists.txt; echo "$emcc_version"; echo "$versions"; } | sha256sum | cut -c1-16)
prefix=$cache/web-deps-$key

link_current() { ln -sfn "$(basename "$prefix")" "$cache/web-deps.tmp-$$" && mv -T "$cache/web-deps.tmp-$$" "$cache/web-deps"; }

if [ -f "$prefix/.complete" ] && [ $rebuild = 0 ]; then
  link_current
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/web-deps-build.XXXXXX")
log=$work/build.log
trap 'rm -rf "$work"' EXIT
fail() {
  say "$1; the last lines of the log:"
  tail -n 40 "$log" >&2
  exit 1
}
started=$SECONDS

# --- Sources: Debian's source packages through a private apt state, so the machine's
# own apt configuration stays as it is. The deb-src entries mirror the machine's Debian
# archive entries (those signed with Debian's archive key).
apt_dir=$cache/apt
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
{
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
         $0 ~ /(^|\n)Types:[^\n]*deb/ && $0 ~ /debian-archive-keyring/ && $0 !~ /(^|\n)Enabled: *[Nn]o/ {
           gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print $0 "\n" }' "$f"
  done
} > "$apt_dir/sources/debian-src.sources"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
done > "$apt_dir/sources/debian-src.list"
[ -s "$apt_dir/sources/debian-src.sources" ] || [ -s "$apt_dir/sources/debian-src.list" ] ||
  die "no Debian archive entry found in /etc/apt/sources.list{,.d/}"

apt_opts=(-q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources"
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
[ "$(id -u)" = 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
say "reading Debian's source index"
apt-get "${apt_opts[@]}" update >>"$log" 2>&1 || fail "apt-get update of the source index failed"

mkdir -p "$work/src"
sources=()
for p in "${built[@]}"; do
  sources+=("$(dpkg-query -W -f='${source:Package}=${source:Version}' "$p")")
done
say "fetching ${sources[*]}"
if ! (cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only "${sources[@]}") >>"$log" 2>&1; then
  # The archive may have moved on from the installed versions: take its current ones.
  say "the installed versions are gone from the archive; fetching the current ones"
  (cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only "${sources[@]%%=*}") >>"$log" 2>&1 ||
    fail "apt-get source failed"
fi
for dsc in "$work"/src/*.dsc; do
  name=$(basename "$dsc" .dsc)
  (cd "$work/src" && dpkg-source --no-check -x "$(basename "$dsc")" "${name%%_*}") >>"$log" 2>&1 ||
    fail "cannot unpack $dsc"
done
for d in libsdl2 bullet sqlite3 imgui fmtlib; do [ -d "$work/src/$d" ] || fail "the source of $d did not unpack"; done

stage=$work/prefix
mkdir -p "$stage/include"
export NODE_PATH=/usr/share/nodejs   # emcc's JS tools need Debian's node-acorn
export EMCC_CFLAGS=${EMCC_CFLAGS:-}

# --- SDL2 with its own CMake (static, no threads: the page runs on one thread). Its
# configure checks take minutes, one after the other, so it builds beside the others.
say "building SDL2 (its configure checks take a few minutes), the others meanwhile"
sdl_log=$work/sdl.log
(
  t=$SECONDS
  emcmake cmake -S "$work/src/libsdl2" -B "$work/build/sdl" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$stage" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
    -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON >>"$sdl_log" 2>&1 &&
    cmake --build "$work/build/sdl" -j "$jobs" >>"$sdl_log" 2>&1 &&
    cmake --install "$work/build/sdl" >>"$sdl_log" 2>&1 &&
    say "SDL2 took $((SECONDS - t)) s"
) &
sdl=$!

# --- fmt compiled once (header-only, it costs every file that formats a third of its
# compile time), with its own CMake.
say "building fmt"
t=$SECONDS
emcmake cmake -S "$work/src/fmtlib" -B "$work/build/fmt" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$stage" -DFMT_TEST=OFF -DFMT_DOC=OFF -DFMT_INSTALL=ON >>"$log" 2>&1 ||
  fail "fmt does not configure"
cmake --build "$work/build/fmt" -j "$jobs" >>"$log" 2>&1 || fail "fmt does not build"
cmake --install "$work/build/fmt" >>"$log" 2>&1 || fail "fmt does not install"
say "fmt took $((SECONDS - t)) s"

# --- SQLite's amalgamation is generated on the host (needs tclsh), then cross-compiled.
say "generating the SQLite amalgamation"
t=$SECONDS
mkdir -p "$work/build/sqlite-host"
(cd "$work/build/sqlite-host" && "$work/src/sqlite3/configure" --disable-tcl >>"$log" 2>&1 &&
  make -j "$jobs" sqlite3.c >>"$log" 2>&1) || fail "the SQLite amalgamation cannot be made"
say "the amalgamation took $((SECONDS - t)) s"

# --- Bullet, SQLite, ImGui and stb with the small project in web/deps.
say "building Bullet, SQLite, Dear ImGui and stb"
t=$SECONDS
emcmake cmake -S "$root/web/deps" -B "$work/build/small" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$stage" -DBULLET_SOURCE="$work/src/bullet" \
  -DSQLITE_AMALGAMATION="$work/build/sqlite-host" -DIMGUI_SOURCE="$work/src/imgui" \
  -DSTB_HEADERS=/usr/include/stb >>"$log" 2>&1 || fail "web/deps does not configure"
cmake --build "$work/build/small" -j "$jobs" >>"$log" 2>&1 || fail "web/deps does not build"
cmake --install "$work/build/small" >>"$log" 2>&1 || fail "web/deps does not install"
say "they took $((SECONDS - t)) s"

wait "$sdl" || { log=$sdl_log; fail "SDL2 does not build"; }

# --- Header-only libraries: copies of Debian's header folders (never all of /usr/include,
# which would bring the host's C library headers into the browser build).
for d in glm spdlog nlohmann CLI; do
  [ -d "/usr/include/$d" ] || fail "/usr/include/$d is missing"
  cp -a "/usr/include/$d" "$stage/include/"
done
{
  echo "Built by scripts/web-deps.sh in $((SECONDS - started)) s"
  echo "$emcc_version"
  echo "$versions"
  printf '%s\n' "${sources[@]}"
} > "$stage/BUILD-INFO"
touch "$stage/.complete"

rm -rf "$prefix.old"
[ -e "$prefix" ] && mv -T "$prefix" "$prefix.old"
mv -T "$stage" "$prefix"
rm -rf "$prefix.old"
link_current
say "done in $((SECONDS - started)) s: $prefix"
echo "$prefix"
