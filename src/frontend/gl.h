#pragma once
/// Small owners of GL objects and shader programs. Need a current GL 3.3 context (WebGL2
/// in the browser build); every constructor and destructor must run on the thread that
/// owns it.
///
/// One renderer, two shader dialects: shaders are written for GLSL 3.30 core and begin
/// with "#version 330 core"; in the browser build `Program` turns that line into GLSL ES
/// 3.00's with high precision defaults. The shaders keep to what the two dialects share
/// (no buffer textures: the renderer keeps strand data in a float 2D texture).

#include <GL/glew.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace frontend::gl {

/// Owns one GL name; `Delete` is glDeleteBuffers-like (count, names).
template <void (*Delete)(GLuint)>
class Name {
 public:
  Name() = default;
  explicit Name(GLuint id) : id_(id) {}
  ~Name() { Reset(); }
  Name(Name&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  Name& operator=(Name&& o) noexcept {
    if (this != &o) {
      Reset();
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  GLuint Get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void Reset() {
    if (id_) Delete(id_);
    id_ = 0;
  }

 private:
  GLuint id_ = 0;
};

void DeleteBuffer(GLuint id);
void DeleteVertexArray(GLuint id);
void DeleteTexture(GLuint id);
void DeleteProgram(GLuint id);

using Buffer = Name<DeleteBuffer>;
using VertexArray = Name<DeleteVertexArray>;
using Texture = Name<DeleteTexture>;

Buffer MakeBuffer();
VertexArray MakeVertexArray();
Texture MakeTexture();

/// A linked program. Throws std::runtime_error with the driver's log, naming `label`
/// and the stage, when a shader does not compile or the program does not link.
class Program {
 public:
  Program() = default;
  Program(std::string_view label, std::string_view vertexSource, std::string_view fragmentSource);
  GLuint Get() const { return program_.Get(); }
  /// Location of a uniform; -1 (ignored by glUniform*) when the driver optimised it away.
  GLint Uniform(const char* name) const { return glGetUniformLocation(program_.Get(), name); }

 private:
  Name<DeleteProgram> program_;
};

/// glMultiDrawElements, also where WebGL2 lacks its multi-draw extension (one draw per
/// range then).
void MultiDrawElements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* offsets, GLsizei ranges);

/// Throws std::runtime_error naming `where` and the GL error when one is pending
/// (debug builds; release builds do not ask the driver).
void Check(const char* where);

}  // namespace frontend::gl
