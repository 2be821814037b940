# The libraries of the browser build, as the same targets the desktop build finds: made
# from the prefix that scripts/web-deps.sh builds from Debian's source and header packages.
# Included by the top-level CMakeLists.txt when the toolchain is emscripten.

set(SHEARBALL_WEB_DEPS "" CACHE PATH "Prefix made by scripts/web-deps.sh (default: its per-user cache)")
if(NOT SHEARBALL_WEB_DEPS)
  if(DEFINED ENV{XDG_CACHE_HOME} AND IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
    set(_deps "$ENV{XDG_CACHE_HOME}/shearball/web-deps")
  else()
    set(_deps "$ENV{HOME}/.cache/shearball/web-deps")
  endif()
  if(NOT EXISTS "${_deps}/.complete")
    message(FATAL_ERROR "The browser build's libraries are not built yet (no ${_deps}): run scripts/web-deps.sh, "
                        "or scripts/web.sh, which runs it.")
  endif()
  # The prefix itself, not the link that later builds move on.
  file(REAL_PATH "${_deps}" _deps)
  set(SHEARBALL_WEB_DEPS "${_deps}" CACHE PATH "Prefix made by scripts/web-deps.sh" FORCE)
elseif(NOT EXISTS "${SHEARBALL_WEB_DEPS}/.complete")
  message(FATAL_ERROR "SHEARBALL_WEB_DEPS='${SHEARBALL_WEB_DEPS}' is no complete prefix of scripts/web-deps.sh")
endif()
message(STATUS "Browser build libraries: ${SHEARBALL_WEB_DEPS}")

set(_inc "${SHEARBALL_WEB_DEPS}/include")
set(_lib "${SHEARBALL_WEB_DEPS}/lib")

function(_shearball_header_library name)
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_inc}" ${ARGN})
endfunction()
function(_shearball_static_library name file include)
  add_library(${name} STATIC IMPORTED)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${_lib}/${file}" INTERFACE_INCLUDE_DIRECTORIES "${include}")
endfunction()

_shearball_header_library(glm::glm)
_shearball_header_library(nlohmann_json::nlohmann_json)
_shearball_header_library(CLI11::CLI11)
# Debian's fmt and spdlog configs name the host's shared libraries: fmt is built from its
# source, spdlog (used by one file) is header-only.
_shearball_static_library(fmt::fmt libfmt.a "${_inc}")
_shearball_header_library(spdlog::spdlog INTERFACE_LINK_LIBRARIES fmt::fmt)
set_property(TARGET spdlog::spdlog PROPERTY INTERFACE_COMPILE_DEFINITIONS SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL)
_shearball_static_library(SQLite::SQLite3 libsqlite3.a "${_inc}")
set(BULLET_INCLUDE_DIRS "${_inc}/bullet")
set(BULLET_LIBRARIES "${_lib}/libBulletCollision.a" "${_lib}/libLinearMath.a")

if(SHEARBALL_WINDOW)
  # Named by path: a plain find_package(SDL2) finds emscripten's own config, which asks
  # for its SDL port (a download).
  find_package(SDL2 CONFIG REQUIRED PATHS "${_lib}/cmake/SDL2" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  # emscripten's GL/glew.h is a stub over WebGL; there is nothing to link.
  add_library(GLEW::GLEW INTERFACE IMPORTED)
  add_library(OpenGL::GL INTERFACE IMPORTED)
  _shearball_static_library(PkgConfig::IMGUI libimgui.a "${_inc}/imgui")
  _shearball_static_library(PkgConfig::STB libstb.a "${_inc}/stb")
endif()

# What libc++ 13 lacks of the C++20 the code uses (its folder also holds <coroutine>).
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-isystem ${PROJECT_SOURCE_DIR}/src/compat/wasm>"
                    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/src/compat/wasm/wasm_std.h>"
                    # clang 14 warns that it takes the coroutine machinery from std::experimental.
                    "$<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>")
