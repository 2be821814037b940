# Toolchain of the browser build (the `wasm` preset): Debian's emscripten, plus what its
# packaging needs on a Debian machine. The libraries come from scripts/web-deps.sh and are
# found by cmake/wasm/libraries.cmake.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# A JSON, content or command-line error is an exception the game catches and reports;
# without exception support every throw would abort the page. WebAssembly's own exceptions
# (Chrome 95, Firefox 100, Safari 15.2 and later; Node 17), not emscripten's JavaScript
# emulation: that one routes every call that may throw past a destructor through a JavaScript
# trampoline: level 1's build took 40 % longer in the page with it (docs/web.md).
# emscripten's frozen cache has the matching libc++, libc++abi and libunwind ("-except").
#
# Routines hand control from one coroutine to the next (symmetric transfer), which clang
# compiles to WebAssembly tail calls: Chrome 112, Firefox 121, Safari 18.2 and later.
set(CMAKE_C_FLAGS_INIT "-mtail-call")
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions -mtail-call")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -mtail-call")

# emcc's JavaScript optimizer runs at link time and needs Debian's node-acorn, which a Node
# that is not Debian's own does not look for.
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

# emcmake's default emulator flag is refused by Node 20, and Node's own fetch breaks the
# emitted loader: programs built here run under Node like this.
find_program(SHEARBALL_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${SHEARBALL_NODE};--no-experimental-fetch" CACHE STRING "Runs a built program under Node")

# CMake 3.25's Emscripten platform has no whole-archive link feature; wasm-ld takes the
# GNU flags. The layer libraries need it: their component types register themselves from
# static initialisers that nothing names.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
