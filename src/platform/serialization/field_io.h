#pragma once
// Private to src/platform/serialization/*.cpp: the field visitors that read JSON into
// registered fields and write registered fields into the output tree, and the error
// location every message is built from.

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/serialization/content_error.h"
#include "platform/serialization/content_state.h"
#include "platform/serialization/fields.h"
#include "platform/serialization/json_text.h"

namespace platform::content_internal {

// ---------------------------------------------------------------------------
// [SECTION] Where a problem is
// ---------------------------------------------------------------------------

/// A content file and a trail of places inside it ("object 'A/B'", "component X",
/// "field '_y'"). Messages read "<file>: <place>, <place>: <problem>".
class Location {
 public:
  explicit Location(std::string file) : file_(std::move(file)) {}

  Location With(std::string place) const {
    Location l = *this;
    l.places_.push_back(std::move(place));
    return l;
  }
  const std::string& File() const { return file_; }
  std::string Describe() const;
  [[noreturn]] void Fail(std::string_view problem) const;

 private:
  std::string file_;
  std::vector<std::string> places_;
};

/// "'Players/Rival 1'" — names in messages are quoted.
std::string Quoted(std::string_view text);

/// Runs `load` (a nested file load); a failure inside the nested file gets
/// "; referenced from <where>" appended.
template <class F>
decltype(auto) LoadReferenced(const Location& where, F&& load) {
  try {
    return load();
  } catch (const ContentError& e) {
    throw ContentError(std::string(e.what()) + "; referenced from " + where.Describe(), e.File());
  }
}

/// Checks the top level of a content file: an object whose "format" and "version" match and
/// whose keys are all in `keys`.
void CheckHeader(const Json& root, const std::string& file, std::string_view format,
                 std::initializer_list<std::string_view> keys);

/// Fails with "unknown key 'k' (... may have: a, b, c)" for a key of `object` not in `keys`.
void CheckKeys(const Json& object, const Location& where, std::string_view what,
               std::initializer_list<std::string_view> keys);

// ---------------------------------------------------------------------------
// [SECTION] Ids and references
// ---------------------------------------------------------------------------

/// An object's id as written: a string or an integer; fails otherwise.
FileId ReadFileId(const Json& value, const Location& where);
Node IdNode(const FileId& id);

/// Objects of the file being read, by `FileId::Key()`.
using IdTable = std::unordered_map<std::string, SceneObject*>;

/// How a reference names a component on its object: the type name when it is the first
/// component of that type there, else its index.
Node ComponentSelector(const SceneObject& object, const Component& component);

/// The shared pieces a reader needs to resolve references.
struct ReadScope {
  ContentLibrary& library;
  const IdTable* ids;  ///< null: the file holds no objects (a data asset)
};

/// The template at `path` (as written in a file), loaded through the library with the
/// referring place in its errors.
const SceneObject& ReferencedTemplate(ContentLibrary& library, const Json& path, const Location& where);

// ---------------------------------------------------------------------------
// [SECTION] Reading fields
// ---------------------------------------------------------------------------

/// Reads a JSON object of fields into a target's registered fields. Fields missing from
/// the file keep their values; a key that no registered field reads is an error.
class FieldReader final : public FieldVisitor {
 public:
  FieldReader(ReadScope scope, const Json& fields, Location where);

  template <class T>
  void Read(T& target) {
    target.VisitFields(*this);
    Finish();
  }

  void Field(std::string_view name, bool& value) override;
  void Field(std::string_view name, int32_t& value) override;
  void Field(std::string_view name, float& value) override;
  void Field(std::string_view name, std::string& value) override;
  void Field(std::string_view name, Vector2& value) override;
  void Field(std::string_view name, Vector3& value) override;
  void Field(std::string_view name, Quaternion& value) override;
  void Field(std::string_view name, Color& value) override;
  void Field(std::string_view name, RefField value) override;
  void Field(std::string_view name, AssetPath& value) override;
  void Field(std::string_view name, AssetField value) override;
  void Field(std::string_view name, int32_t& value, Range<int32_t> range) override;
  void Field(std::string_view name, float& value, Range<float> range) override;
  void Field(std::string_view name, Vector2& value, Range<float> range) override;
  void Field(std::string_view name, Vector3& value, Range<float> range) override;
  void Field(std::string_view name, EnumField value) override;
  bool BeginList(std::string_view name, size_t& count) override;
  void EndList() override;
  bool BeginRecord(std::string_view name) override;
  void EndRecord() override;
  using FieldVisitor::Field;

 private:
  struct Frame {
    const Json* node;
    bool isArray;
    size_t next = 0;                // arrays: the next element to hand out
    std::vector<std::string> seen;  // objects: names a field asked for
    std::string label;              // "name" or "[i]" for the path in messages
  };

  const Json* Take(std::string_view name);
  void CheckUnknown(const Frame& frame) const;
  void Finish();
  std::string FieldPath() const;
  Location Here() const;
  [[noreturn]] void Fail(std::string_view problem) const;
  [[noreturn]] void Expected(std::string_view what, const Json& found) const;
  void Floats(const Json& v, float* out, size_t n, std::string_view shape);
  void ReadInt32(const Json& v, int32_t& value);

  ReadScope scope_;
  Location where_;
  std::vector<Frame> frames_;
  std::string lastName_;
  size_t lastIndex_ = 0;
  bool lastInArray_ = false;
  bool lastFound_ = false;  // the last field asked for is in the file
};

/// A JSON number as a float; false for another kind of value or one beyond the float range.
bool NumberToFloat(const Json& v, float& out);
/// Reads `n` numbers of a JSON array into `out` (vectors, rotations, colours).
bool ReadFloatArray(const Json& v, float* out, size_t n);

// ---------------------------------------------------------------------------
// [SECTION] Writing fields
// ---------------------------------------------------------------------------

/// Turns references into their file text; each writer knows which targets it can name.
class RefEncoder {
 public:
  /// `where` ends with the field (for messages).
  virtual Node EncodeRef(ObjectId id, const Location& where) = 0;
  /// Default: {"asset": path}, or null when empty; fails for an asset made in code.
  virtual Node EncodeAsset(const AssetField& field, const Location& where);

 protected:
  ~RefEncoder() = default;
};

/// Writes a target's registered fields as a JSON object, in registration order.
class FieldWriter final : public FieldVisitor {
 public:
  FieldWriter(RefEncoder& refs, Location where);

  template <class T>
  Node Write(T& target) {
    target.VisitFields(*this);
    return std::move(root_);
  }

  void Field(std::string_view name, bool& value) override;
  void Field(std::string_view name, int32_t& value) override;
  void Field(std::string_view name, float& value) override;
  void Field(std::string_view name, std::string& value) override;
  void Field(std::string_view name, Vector2& value) override;
  void Field(std::string_view name, Vector3& value) override;
  void Field(std::string_view name, Quaternion& value) override;
  void Field(std::string_view name, Color& value) override;
  void Field(std::string_view name, RefField value) override;
  void Field(std::string_view name, AssetPath& value) override;
  void Field(std::string_view name, AssetField value) override;
  void Field(std::string_view name, int32_t& value, Range<int32_t> range) override;
  void Field(std::string_view name, float& value, Range<float> range) override;
  void Field(std::string_view name, Vector2& value, Range<float> range) override;
  void Field(std::string_view name, Vector3& value, Range<float> range) override;
  bool BeginList(std::string_view name, size_t& count) override;
  void EndList() override;
  bool BeginRecord(std::string_view name) override;
  void EndRecord() override;
  using FieldVisitor::Field;

 private:
  Node& Put(std::string_view name, Node value);
  Location At(std::string_view name) const;
  Node Floats(std::string_view name, const float* values, size_t n);

  RefEncoder& refs_;
  Location where_;
  Node root_ = Node::Object();
  std::vector<Node*> stack_;
  std::vector<std::string> labels_;
};

/// "the value 7 is outside the range 0..5" (floats in their shortest text).
std::string OutOfRange(int32_t value, Range<int32_t> range);
std::string OutOfRange(float value, Range<float> range);

/// A float array node (vectors, colours); fails at `where` for a value that is not finite.
Node FloatArray(const float* values, size_t n, const Location& where);

}  // namespace platform::content_internal
