/*
 * Creates and deletes GL objects, builds shader programs and draws several index ranges in one
 * call. A program compiles its two stages, links them and then drops the shader objects, and a
 * failure becomes an exception that carries the driver's log. The Make functions hand new names to
 * move-only owners, which call the matching Delete function when they are reset or destroyed. The
 * browser build differs in two places: the shader header is rewritten, and multi-draw may fall
 * back to single draws.
 */
#include "frontend/gl.h"

#include <fmt/format.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace frontend::gl {

// `Name` takes a deleter for a single id, while GL's calls for buffers, vertex arrays and textures
// take a count and an array.
void DeleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
void DeleteTexture(GLuint id) { glDeleteTextures(1, &id); }
void DeleteProgram(GLuint id) { glDeleteProgram(id); }

Buffer MakeBuffer() {
  GLuint id = 0;
  // Only reserves a name; the object itself comes into being when it is first bound.
  glGenBuffers(1, &id);
  return Buffer(id);
}

VertexArray MakeVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  return VertexArray(id);
}

Texture MakeTexture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  return Texture(id);
}

namespace {
#ifdef __EMSCRIPTEN__
// GLSL ES 3.00 for a GLSL 3.30 core source: the version line, and the precision that GL
// 3.3 gives everything (ES leaves float undefined in fragment shaders).
std::string InDialect(std::string_view source) {
  constexpr std::string_view kDesktop = "#version 330 core\n";
  // The line must match exactly and come first, line break included. Other sources pass through
  // unchanged.
  if (!source.starts_with(kDesktop)) return std::string(source);
  std::string es =
      "#version 300 es\n"
      "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
  es += source.substr(kDesktop.size());
  return es;
}
#else
std::string_view InDialect(std::string_view source) { return source; }
#endif

GLuint Compile(std::string_view label, GLenum stage, std::string_view original) {
  const auto source = InDialect(original);
  const GLuint shader = glCreateShader(stage);
  const char* text = source.data();
  // The length is passed explicitly because a string view need not end in a zero.
  const auto length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    // At least one zero byte, so the message stays a valid string when the driver has no log.
    std::vector<char> log(static_cast<size_t>(logLength > 1 ? logLength : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    glDeleteShader(shader);
    throw std::runtime_error(fmt::format("shader '{}' ({} stage) does not compile: {}", label,
                                         stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log.data()));
  }
  return shader;
}
}  // namespace

Program::Program(std::string_view label, std::string_view vertexSource, std::string_view fragmentSource) {
  const GLuint vs = Compile(label, GL_VERTEX_SHADER, vertexSource);
  GLuint fs = 0;
  try {
    fs = Compile(label, GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    // `vs` is a bare id without an owner, so it has to be released by hand before the error goes
    // on.
    glDeleteShader(vs);
    throw;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // A shader that is still attached is only marked here; GL frees it together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint logLength = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    std::vector<char> log(static_cast<size_t>(logLength > 1 ? logLength : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    // A constructor that throws runs no destructor, and `program_` does not own the id yet.
    glDeleteProgram(program);
    throw std::runtime_error(fmt::format("shader '{}' does not link: {}", label, log.data()));
  }
  program_ = Name<DeleteProgram>(program);
}

void MultiDrawElements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* offsets, GLsizei ranges) {
#ifdef __EMSCRIPTEN__
  // Asked once: the page has one context.
  static const bool multiDraw =
      emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "WEBGL_multi_draw") == EM_TRUE;
  if (!multiDraw) {
    // One draw per range, with empty ranges skipped.
    for (GLsizei i = 0; i < ranges; ++i)
      if (counts[i] > 0) glDrawElements(mode, counts[i], type, offsets[i]);
    return;
  }
#endif
  glMultiDrawElements(mode, counts, type, offsets, ranges);
}

void Check(const char* where) {
#ifndef NDEBUG
  // Reading the error also clears it. It may stem from any GL call since the last time errors were
  // read, not just the latest one.
  const GLenum e = glGetError();
  if (e != GL_NO_ERROR) throw std::runtime_error(fmt::format("GL error 0x{:04x} after {}", e, where));
#else
  (void)where;
#endif
}

}  // namespace frontend::gl
