#include "frontend/gl.h"

#include <fmt/format.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace frontend::gl {

void DeleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
void DeleteTexture(GLuint id) { glDeleteTextures(1, &id); }
void DeleteProgram(GLuint id) { glDeleteProgram(id); }

Buffer MakeBuffer() {
  GLuint id = 0;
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
  const auto length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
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
    glDeleteShader(vs);
    throw;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint logLength = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    std::vector<char> log(static_cast<size_t>(logLength > 1 ? logLength : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    glDeleteProgram(program);
    throw std::runtime_error(fmt::format("shader '{}' does not link: {}", label, log.data()));
  }
  program_ = Name<DeleteProgram>(program);
}

void TexelBuffer::Reserve(size_t texels) {
  texels = std::max<size_t>(texels, 1);
  if (!texture_) texture_ = MakeTexture();
#ifdef __EMSCRIPTEN__
  const size_t rows = (texels + kTexelsPerRow - 1) / kTexelsPerRow;
  capacity_ = rows * kTexelsPerRow;
  glBindTexture(GL_TEXTURE_2D, texture_.Get());
  // Float textures are read with texelFetch only; without mipmaps the default filter
  // would leave the texture incomplete (reading as zero).
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, static_cast<GLsizei>(kTexelsPerRow), static_cast<GLsizei>(rows), 0, GL_RGBA,
               GL_FLOAT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
#else
  capacity_ = texels;
  if (!buffer_) buffer_ = MakeBuffer();
  glBindBuffer(GL_TEXTURE_BUFFER, buffer_.Get());
  glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(texels * 4 * sizeof(float)), nullptr, GL_DYNAMIC_DRAW);
  glBindTexture(GL_TEXTURE_BUFFER, texture_.Get());
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, buffer_.Get());
  glBindTexture(GL_TEXTURE_BUFFER, 0);
  glBindBuffer(GL_TEXTURE_BUFFER, 0);
#endif
}

void TexelBuffer::Write(size_t first, const float* rgba, size_t count) {
  if (count == 0) return;
#ifdef __EMSCRIPTEN__
  glBindTexture(GL_TEXTURE_2D, texture_.Get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // A part of a row, whole rows, a part of a row: at most three uploads.
  while (count > 0) {
    const size_t row = first / kTexelsPerRow, column = first % kTexelsPerRow;
    const size_t rows = column == 0 ? count / kTexelsPerRow : 0;
    if (rows > 0) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(row), static_cast<GLsizei>(kTexelsPerRow),
                      static_cast<GLsizei>(rows), GL_RGBA, GL_FLOAT, rgba);
      const size_t written = rows * kTexelsPerRow;
      first += written, rgba += written * 4, count -= written;
      continue;
    }
    const size_t span = std::min(count, kTexelsPerRow - column);
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(column), static_cast<GLint>(row), static_cast<GLsizei>(span), 1,
                    GL_RGBA, GL_FLOAT, rgba);
    first += span, rgba += span * 4, count -= span;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
#else
  glBindBuffer(GL_TEXTURE_BUFFER, buffer_.Get());
  glBufferSubData(GL_TEXTURE_BUFFER, static_cast<GLintptr>(first * 4 * sizeof(float)),
                  static_cast<GLsizeiptr>(count * 4 * sizeof(float)), rgba);
  glBindBuffer(GL_TEXTURE_BUFFER, 0);
#endif
}

void TexelBuffer::Bind(int unit) const {
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
#ifdef __EMSCRIPTEN__
  glBindTexture(GL_TEXTURE_2D, texture_.Get());
#else
  glBindTexture(GL_TEXTURE_BUFFER, texture_.Get());
#endif
}

size_t TexelBuffer::MaxTexels() {
  GLint size = 0;
#ifdef __EMSCRIPTEN__
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return static_cast<size_t>(std::max(size, 0)) * kTexelsPerRow;
#else
  glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &size);
  return static_cast<size_t>(std::max(size, 0));
#endif
}

void MultiDrawElements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* offsets, GLsizei ranges) {
#ifdef __EMSCRIPTEN__
  // Asked once: the page has one context.
  static const bool multiDraw =
      emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "WEBGL_multi_draw") == EM_TRUE;
  if (!multiDraw) {
    for (GLsizei i = 0; i < ranges; ++i)
      if (counts[i] > 0) glDrawElements(mode, counts[i], type, offsets[i]);
    return;
  }
#endif
  glMultiDrawElements(mode, counts, type, offsets, ranges);
}

void Check(const char* where) {
#ifndef NDEBUG
  const GLenum e = glGetError();
  if (e != GL_NO_ERROR) throw std::runtime_error(fmt::format("GL error 0x{:04x} after {}", e, where));
#else
  (void)where;
#endif
}

}  // namespace frontend::gl
