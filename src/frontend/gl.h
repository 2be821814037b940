#pragma once
/// Small owners of GL objects and shader programs. Need a current GL 3.3 context (WebGL2
/// in the browser build); every constructor and destructor must run on the thread that
/// owns it.
///
/// One renderer, two shader dialects: shaders are written for GLSL 3.30 core and begin
/// with "#version 330 core"; in the browser build `Program` turns that line into GLSL ES
/// 3.00's with high precision defaults, and the shaders test `GL_ES` where the two differ
/// (buffer textures: see `TexelBuffer`).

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

/// Float RGBA texels addressed by one index, which a vertex shader reads by `gl_VertexID`
/// (vertex pulling). A buffer texture where GL has them (GL 3.3); rows of
/// `kTexelsPerRow` texels of a 2D RGBA32F texture where it does not (WebGL2). Shaders
/// declare it as `TexelBuffer` and read it with `FetchTexel(sampler, index)`
/// (`kTexelBufferGlsl` in scene_shaders.h).
class TexelBuffer {
 public:
  static constexpr int kRowBits = 11;
  static constexpr size_t kTexelsPerRow = size_t{1} << kRowBits;

  /// Makes room for `texels` texels (at least one); what was written before is lost.
  void Reserve(size_t texels);
  /// Writes `count` texels (4 floats each) from `rgba` at texel `first`; they must fit the
  /// reserved room. Leaves nothing bound.
  void Write(size_t first, const float* rgba, size_t count);
  /// Binds the texels to texture unit `unit` (0, 1, ...), which stays the active unit.
  void Bind(int unit) const;
  size_t Capacity() const { return capacity_; }
  explicit operator bool() const { return static_cast<bool>(texture_); }
  /// The most texels this GL driver can hold in one.
  static size_t MaxTexels();

 private:
  Buffer buffer_;  // GL 3.3 only
  Texture texture_;
  size_t capacity_ = 0;
};

/// glMultiDrawElements, also where WebGL2 lacks its multi-draw extension (one draw per
/// range then).
void MultiDrawElements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* offsets, GLsizei ranges);

/// Throws std::runtime_error naming `where` and the GL error when one is pending
/// (debug builds; release builds do not ask the driver).
void Check(const char* where);

}  // namespace frontend::gl
