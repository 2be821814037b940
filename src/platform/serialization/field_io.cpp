/*
 * Moves editor-set fields between JSON content and objects in memory, in both directions.
 * FieldReader and FieldWriter answer the same visiting calls: the reader takes each value from a
 * stack of open JSON nodes, and the writer adds each value to the node on top of a stack of output
 * nodes. Lists and records open a level with a Begin call that must be closed by its End call,
 * because the open levels also build the field path in error messages. Problems become a
 * ContentError through Location::Fail, which ends the visit at the first bad value. After the last
 * field the reader needs Finish, since unknown keys show up only once the known names have been
 * asked for.
 */
#include "platform/serialization/field_io.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/serialization/data_asset.h"

namespace platform::content_internal {

// ---------------------------------------------------------------------------
// [SECTION] Locations and small helpers
// ---------------------------------------------------------------------------

std::string Location::Describe() const {
  // The first place follows the file after a colon, later ones after commas: file a.json with
  // places "object 'X'" and "field 'y'" gives "a.json: object 'X', field 'y'".
  std::string out = file_;
  for (size_t i = 0; i < places_.size(); ++i) {
    out += i == 0 ? ": " : ", ";
    out += places_[i];
  }
  return out;
}

// Throws on every call, so the code after a failed check may rely on the condition it tested. The
// file is also passed on its own, so that ContentError::File() needs no parsing of the message.
void Location::Fail(std::string_view problem) const {
  throw ContentError(Describe() + ": " + std::string(problem), file_);
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

namespace {
std::string JoinKeys(std::initializer_list<std::string_view> keys) {
  std::string out;
  for (std::string_view k : keys) {
    if (!out.empty()) out += ", ";
    out += k;
  }
  return out;
}
}  // namespace

// Stops at the first key that is not listed. The message lists the allowed keys, so a misspelt one
// can be corrected from the error alone.
void CheckKeys(const Json& object, const Location& where, std::string_view what,
               std::initializer_list<std::string_view> keys) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      where.Fail("unknown key " + Quoted(key) + " (" + std::string(what) + " may have: " + JoinKeys(keys) + ")");
    }
  }
}

// The checks run from general to specific: a file of another format is reported as such before its
// version or keys are judged. The keys passed in must include "format" and "version" themselves,
// because the final CheckKeys goes over them too.
void CheckHeader(const Json& root, const std::string& file, std::string_view format,
                 std::initializer_list<std::string_view> keys) {
  const Location here(file);
  if (!root.is_object()) here.Fail("expected a JSON object at the top level, found " + DescribeValue(root));
  const auto f = root.find("format");
  if (f == root.end()) here.Fail("missing \"format\": \"" + std::string(format) + "\"");
  if (!f->is_string()) here.Fail("\"format\" must be a string, found " + DescribeValue(*f));
  const std::string& found = f->get_ref<const std::string&>();
  if (found != format) here.Fail("this is a " + found + " file, not a " + std::string(format) + " file");
  const auto v = root.find("version");
  if (v == root.end() || !v->is_number_integer()) here.Fail("missing \"version\": 1");
  if (v->get<int64_t>() != 1) {
    here.Fail("format version " + v->dump() + " is not supported (this build reads version 1)");
  }
  CheckKeys(root, here, "the top level", keys);
}

// Keeps the kind of id as written, so 12 and "12" stay two different ids when FileId::Key makes
// the lookup key.
FileId ReadFileId(const Json& value, const Location& where) {
  FileId id;
  if (value.is_string()) {
    id.text = value.get<std::string>();
    if (id.text.empty()) where.Fail("an id may not be empty");
  } else if (value.is_number_integer()) {
    // Non-negative integers are stored unsigned. Without this test 9223372036854775808 would turn
    // into a negative int64 and could match another object's id.
    if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
      where.Fail("the id " + value.dump() + " is too large");
    }
    id.isNumber = true;
    id.number = value.get<int64_t>();
  } else {
    where.Fail("an id is a string or an integer, found " + DescribeValue(value));
  }
  return id;
}

Node IdNode(const FileId& id) { return id.isNumber ? Node::Int(id.number) : Node::String(id.text); }

// Names a component in the shortest form that still finds it: by type name when it is the first
// live one of its type, otherwise by its index among the live components. With live components A,
// B, B the first B gives "B" and the second gives 2. The component must be a live one of this
// object, since the loop recognises it by address.
Node ComponentSelector(const SceneObject& object, const Component& component) {
  size_t index = 0;
  bool firstOfType = true;
  for (size_t i = 0, live = 0; i < object.ComponentCount(); ++i) {
    const Component& c = object.ComponentAt(i);
    if (c.IsDestroyed()) continue;
    // The match is tested before the type comparison, so the component does not count as an
    // earlier one of its own type.
    if (&c == &component) {
      index = live;
      break;
    }
    if (&c.Type() == &component.Type()) firstOfType = false;
    ++live;
  }
  return firstOfType ? Node::String(component.Type().name) : Node::Int(static_cast<int64_t>(index));
}

namespace {
// Returns the normalized path, so that different spellings of one file lead to the same cached
// template.
std::string CheckedTemplatePath(ContentLibrary& library, const Json& path, const Location& where) {
  if (!path.is_string()) where.Fail("a template path is a string, found " + DescribeValue(path));
  std::string normalized;
  const std::string& written = path.get_ref<const std::string&>();
  // Cached templates were checked when they were loaded; only new paths touch the disk.
  const std::string problem = PathProblem(library, written, normalized);
  if (!problem.empty()) where.Fail("template " + Quoted(written) + ": " + problem);
  return normalized;
}
}  // namespace

const SceneObject& ReferencedTemplate(ContentLibrary& library, const Json& path, const Location& where) {
  const std::string normalized = CheckedTemplatePath(library, path, where);
  // The explicit return type matters: without it the lambda would return a SceneObject by value
  // instead of a reference to the template the library owns.
  return LoadReferenced(where, [&]() -> const SceneObject& { return library.Template(normalized); });
}

// Returns false, leaving the output untouched, for a non-number or a number too large for a float.
// Any 64-bit integer is within float range, so integers are only rounded: 16777217 becomes
// 16777216.
bool NumberToFloat(const Json& v, float& out) {
  if (v.is_number_integer()) {
    out = v.is_number_unsigned() ? static_cast<float>(v.get<uint64_t>()) : static_cast<float>(v.get<int64_t>());
    return true;
  }
  if (!v.is_number_float()) return false;
  const double d = v.get<double>();
  // A double beyond the float range has no float to become.
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(d);
  return true;
}

// The length is checked before anything is written, so a wrong length leaves the output as it was.
// A bad element leaves the earlier ones already written, which is why callers read into a
// temporary array.
bool ReadFloatArray(const Json& v, float* out, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!NumberToFloat(v[i], out[i])) return false;
  return true;
}

// ---------------------------------------------------------------------------
// [SECTION] FieldReader
// ---------------------------------------------------------------------------

FieldReader::FieldReader(ReadScope scope, const Json& fields, Location where)
    : scope_(scope), where_(std::move(where)) {
  // The bottom frame is the object holding the fields and has no label, so path building starts at
  // index 1. Frames point into the JSON, which must outlive the reader.
  frames_.push_back(Frame{&fields, false, 0, {}, {}});
}

// Joins the labels of the open levels with the value taken last. With "levels" and its element
// "[2]" open, taking "name" gives "levels[2].name"; an index is attached without a dot.
std::string FieldReader::FieldPath() const {
  std::string path;
  for (size_t i = 1; i < frames_.size(); ++i) {
    const std::string& l = frames_[i].label;
    if (!path.empty() && l.front() != '[') path += '.';
    path += l;
  }
  if (lastInArray_) {
    path += "[" + std::to_string(lastIndex_) + "]";
  } else {
    if (!path.empty()) path += '.';
    path += lastName_;
  }
  return path;
}

Location FieldReader::Here() const { return where_.With("field " + Quoted(FieldPath())); }

void FieldReader::Fail(std::string_view problem) const { Here().Fail(problem); }

void FieldReader::Expected(std::string_view what, const Json& found) const {
  Fail("expected " + std::string(what) + ", found " + DescribeValue(found));
}

// The one place where values are fetched. It records what was asked for, so that error paths and
// the range checks can refer to it until the next call. Null means the file does not give the
// value, and the caller then leaves the field at its default.
const Json* FieldReader::Take(std::string_view name) {
  Frame& f = frames_.back();
  // List elements are taken strictly in order and the name is ignored, so the caller must visit
  // them from first to last.
  if (f.isArray) {
    lastInArray_ = true;
    lastIndex_ = f.next;
    lastFound_ = f.next < f.node->size();
    if (!lastFound_) return nullptr;  // the list was sized from the array
    return &(*f.node)[f.next++];
  }
  lastInArray_ = false;
  lastName_ = std::string(name);
  // Noted even when the key is absent, so the error for an unknown key can list all the fields
  // that were asked for.
  f.seen.emplace_back(name);
  const auto it = f.node->find(name);
  lastFound_ = it != f.node->end();
  return lastFound_ ? &*it : nullptr;
}

// Compares the keys in the file with the names the visit asked for, so it is right only after all
// fields of the frame were visited. The path comes from the open frames and not from the last
// value taken: a stray "colour" in the third level is reported as "levels[2].colour".
void FieldReader::CheckUnknown(const Frame& frame) const {
  for (const auto& [key, value] : frame.node->items()) {
    if (std::find(frame.seen.begin(), frame.seen.end(), key) != frame.seen.end()) continue;
    std::string known;
    for (const std::string& s : frame.seen) known += (known.empty() ? "" : ", ") + s;
    const Location& at = where_;
    std::string prefix;
    for (size_t i = 1; i < frames_.size(); ++i) {
      const std::string& l = frames_[i].label;
      if (!prefix.empty() && l.front() != '[') prefix += '.';
      prefix += l;
    }
    const std::string field = prefix.empty() ? key : prefix + "." + key;
    at.With("field " + Quoted(field))
        .Fail(known.empty() ? "unknown field (there are no fields here)"
                            : "unknown field (the fields here are: " + known + ")");
  }
}

// Call with all lists and records closed; a level still open would add its label to the path
// reported for a top-level key.
void FieldReader::Finish() { CheckUnknown(frames_.front()); }

void FieldReader::Field(std::string_view name, bool& value) {
  const Json* v = Take(name);
  if (!v) return;
  if (!v->is_boolean()) Expected("true or false", *v);
  value = v->get<bool>();
}

void FieldReader::Field(std::string_view name, int32_t& value) {
  const Json* v = Take(name);
  if (!v) return;
  ReadInt32(*v, value);
}

// Shared by plain integers and enumerations given as numbers. A number written with a fraction,
// such as 1.0, is refused as not being an integer.
void FieldReader::ReadInt32(const Json& v, int32_t& value) {
  if (!v.is_number_integer()) Expected("an integer", v);
  // Each stored form is compared in its own type. Read as int64, 18446744073709551615 would be -1
  // and pass; compared unsigned, it is seen to be too large.
  const bool tooBig =
      v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX) : v.get<int64_t>() > INT32_MAX;
  if (tooBig || (!v.is_number_unsigned() && v.get<int64_t>() < INT32_MIN)) {
    Fail("the integer " + v.dump() + " does not fit in 32 bits");
  }
  value = static_cast<int32_t>(v.get<int64_t>());
}

// An enumeration's value by its name, or its number as for any integer field.
void FieldReader::Field(std::string_view name, EnumField field) {
  const Json* v = Take(name);
  if (!v) return;
  // Collected up front because two of the messages below list the names.
  std::string names;
  for (const EnumName& n : field.names) names += (names.empty() ? "" : ", ") + std::string(n.name);
  if (v->is_string()) {
    const std::string& text = v->get_ref<const std::string&>();
    // Names must match exactly, including case.
    for (const EnumName& n : field.names)
      if (n.name == text) {
        field.value = n.value;
        return;
      }
    if (names.empty()) Expected("an integer (this enumeration has no names)", *v);
    Fail("unknown name " + v->dump() + " (the names here are: " + names + ")");
  }
  if (!v->is_number_integer()) Expected(names.empty() ? "an integer" : "an integer or one of " + names, *v);
  // A number is held only to the 32-bit range, so one without a name in the list is stored as it
  // is.
  ReadInt32(*v, field.value);
}

void FieldReader::Field(std::string_view name, float& value) {
  const Json* v = Take(name);
  if (!v) return;
  if (!v->is_number()) Expected("a number", *v);
  float f = 0.0f;
  // The value is known to be a number here, so a failed conversion can only mean that it is out of
  // range.
  if (!NumberToFloat(*v, f)) Fail("the number " + v->dump() + " is out of range for a float");
  value = f;
}

void FieldReader::Field(std::string_view name, std::string& value) {
  const Json* v = Take(name);
  if (!v) return;
  if (!v->is_string()) Expected("a string", *v);
  value = v->get<std::string>();
}

// A wrong length, a non-number and an element beyond the float range all give the same message,
// which shows the expected shape.
void FieldReader::Floats(const Json& v, float* out, size_t n, std::string_view shape) {
  if (!ReadFloatArray(v, out, n)) Expected(shape, v);
}

void FieldReader::Field(std::string_view name, Vector2& value) {
  const Json* v = Take(name);
  if (!v) return;
  float f[2];
  Floats(*v, f, 2, "[x, y] (2 numbers)");
  value = Vector2(f[0], f[1]);
}

void FieldReader::Field(std::string_view name, Vector3& value) {
  const Json* v = Take(name);
  if (!v) return;
  float f[3];
  Floats(*v, f, 3, "[x, y, z] (3 numbers)");
  value = Vector3(f[0], f[1], f[2]);
}

void FieldReader::Field(std::string_view name, Quaternion& value) {
  const Json* v = Take(name);
  if (!v) return;
  float f[4];
  Floats(*v, f, 4, "a quaternion [x, y, z, w] (4 numbers)");
  // The file keeps x, y, z, w while the constructor takes w first: [0, 0, 0, 1] becomes
  // Quaternion(1, 0, 0, 0). FieldWriter writes the same file order.
  value = Quaternion(f[3], f[0], f[1], f[2]);
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void FieldReader::Field(std::string_view name, Color& value) {
  const Json* v = Take(name);
  if (!v) return;
  constexpr std::string_view kShape = "a colour [r, g, b, a] (numbers 0..1) or \"#rrggbb\" / \"#rrggbbaa\"";
  if (v->is_string()) {
    const std::string& s = v->get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') Expected(kShape, *v);
    // Alpha starts at 255, so the six-digit form is opaque.
    uint8_t bytes[4] = {0, 0, 0, 255};
    // Each step reads the two digits after position i. For "#ff8000" i runs over 0, 2 and 4 and
    // gives 255, 128 and 0; at i = 6 the text is used up and alpha keeps its default. The
    // eight-digit form takes one more step.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
      const int hi = HexDigit(s[i + 1]);
      const int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
      if (hi < 0 || lo < 0) Expected(kShape, *v);
      bytes[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    value = Color::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    return;
  }
  float f[4] = {1, 1, 1, 1};
  // Trying four numbers first does no harm to a list of three: the length test fails before
  // anything is written, so alpha stays 1.
  if (!ReadFloatArray(*v, f, 4) && !ReadFloatArray(*v, f, 3)) Expected(kShape, *v);
  value = Color{f[0], f[1], f[2], f[3]};
}

void FieldReader::Field(std::string_view name, RefField ref) {
  const Json* v = Take(name);
  if (!v) return;
  if (v->is_null()) {
    ref.id = {};
    return;
  }
  constexpr std::string_view kShape = "a reference: null, {\"object\": id} or {\"template\": path}";
  if (!v->is_object()) Expected(kShape, *v);
  const auto objectKey = v->find("object");
  const auto templateKey = v->find("template");
  const auto componentKey = v->find("component");
  const bool hasObject = objectKey != v->end();
  const bool hasTemplate = templateKey != v->end();
  // Equal flags mean that neither key or both keys are present; a reference needs exactly one.
  if (hasObject == hasTemplate) Expected(kShape, *v);
  for (const auto& [key, unused] : v->items()) {
    if (key != "object" && key != "template" && key != "component") {
      Fail("unknown key " + Quoted(key) + " in a reference (it may have: object or template, component)");
    }
  }

  SceneObject* target = nullptr;
  std::string described;
  if (hasObject) {
    // Without an id table there are no scene objects to look up, as when the fields belong to a
    // data asset.
    if (!scope_.ids) Fail("a data asset cannot refer to scene objects; only {\"template\": path} references work here");
    const FileId id = ReadFileId(*objectKey, Here());
    // The table must already hold the object, so the objects of a file have to be entered before
    // the fields that refer to them are read.
    const auto it = scope_.ids->find(id.Key());
    if (it == scope_.ids->end()) Fail("refers to the id " + objectKey->dump() + ", which no object in this file has");
    target = it->second;
    described = "object " + Quoted(ObjectPathOf(*target)) + " (id " + objectKey->dump() + ")";
  } else {
    // The cast lets both kinds of target share the code below, which uses the object only to find
    // a component and read an id.
    target = const_cast<SceneObject*>(&ReferencedTemplate(scope_.library, *templateKey, Here()));
    described = "the root of template " + templateKey->dump();
  }

  const std::string wanted = DottedTypeName(ref.target);
  Object* chosen = nullptr;
  if (componentKey != v->end()) {
    const Json& sel = *componentKey;
    if (sel.is_string()) {
      const std::string& typeName = sel.get_ref<const std::string&>();
      // Takes the first component of that type, which is the one ComponentSelector means when it
      // writes a type name.
      for (size_t i = 0; i < target->ComponentCount() && !chosen; ++i)
        if (target->ComponentAt(i).Type().name == typeName) chosen = &target->ComponentAt(i);
      if (!chosen) Fail(described + " has no component " + typeName);
    } else if (sel.is_number_unsigned()) {
      // Only non-negative integers get here; a negative index falls through to the message about
      // the allowed forms.
      const uint64_t index = sel.get<uint64_t>();
      if (index >= target->ComponentCount()) {
        Fail(described + " has no component " + sel.dump() + " (it has " + std::to_string(target->ComponentCount()) +
             ")");
      }
      chosen = &target->ComponentAt(static_cast<size_t>(index));
    } else {
      Fail("\"component\" is a type name or an index from 0, found " + DescribeValue(sel));
    }
    // An explicitly chosen component of the wrong type is an error; the search for a fitting one
    // below is only for references that name no component.
    if (!ref.accepts(chosen)) {
      Fail("refers to component " + static_cast<Component*>(chosen)->Type().name + " of " + described +
           ", which is not a " + wanted);
    }
  } else if (ref.accepts(target)) {
    // The field can hold the object itself, so its components are not searched.
    chosen = target;
  } else {
    // With no component named, the first one the field accepts is taken, so the order of
    // components on the object decides between several that fit.
    for (size_t i = 0; i < target->ComponentCount() && !chosen; ++i)
      if (ref.accepts(&target->ComponentAt(i))) chosen = &target->ComponentAt(i);
    if (!chosen) Fail(described + " has no " + wanted + " component");
  }
  ref.id = chosen->Id();
}

void FieldReader::Field(std::string_view name, AssetPath& value) {
  const Json* v = Take(name);
  if (!v) return;
  if (v->is_null()) {
    value.path.clear();
    return;
  }
  if (!v->is_string()) Expected("a path (a string) or null", *v);
  std::string normalized;
  const std::string problem = PathProblem(scope_.library, v->get_ref<const std::string&>(), normalized);
  if (!problem.empty()) Fail("path " + v->dump() + ": " + problem);
  // Only the normalized path is kept; no asset is loaded for this kind of field.
  value.path = std::move(normalized);
}

void FieldReader::Field(std::string_view name, AssetField value) {
  const Json* v = Take(name);
  if (!v) return;
  if (v->is_null()) {
    value.path.clear();
    value.asset.reset();
    return;
  }
  // A size of one together with the "asset" key rules out extra keys, so no separate check for
  // unknown ones is needed.
  if (!v->is_object() || v->size() != 1 || !v->contains("asset")) Expected("{\"asset\": path} or null", *v);
  const auto key = v->find("asset");
  if (!key->is_string()) Expected("an asset path (a string)", *key);
  const std::string& written = key->get_ref<const std::string&>();
  std::string normalized;
  const std::string problem = PathProblem(scope_.library, written, normalized);
  if (!problem.empty()) Fail("asset " + Quoted(written) + ": " + problem);
  const Location here = Here();
  // Asking by normalized path makes fields that write "a/./b.json" and "a/b.json" share one asset.
  // The referring place goes along for errors inside the loaded file.
  std::shared_ptr<DataAsset> asset = LoadReferenced(here, [&] { return scope_.library.Asset(normalized); });
  if (!value.accepts(asset.get())) {
    Fail("the asset " + Quoted(normalized) + " is a " + (asset->Type() ? asset->Type()->name : std::string("?")) +
         ", but the field holds a " + DottedTypeName(value.target));
  }
  // Path and asset are set together and only after the type check, so a refused asset leaves the
  // field as it was.
  value.path = std::move(normalized);
  value.asset = std::move(asset);
}

// A value the file gives is checked; a default from the constructor is the code's promise
// (a test holds every registered type to it).
void FieldReader::Field(std::string_view name, int32_t& value, Range<int32_t> range) {
  Field(name, value);
  // lastFound_ still describes this field, because the plain overload makes exactly one Take call.
  if (lastFound_ && !range.Contains(value)) Fail(OutOfRange(value, range));
}

void FieldReader::Field(std::string_view name, float& value, Range<float> range) {
  Field(name, value);
  if (lastFound_ && !range.Contains(value)) Fail(OutOfRange(value, range));
}

void FieldReader::Field(std::string_view name, Vector2& value, Range<float> range) {
  Field(name, value);
  if (!lastFound_) return;
  // The message gives the one component that is out of range, not the whole vector.
  for (int i = 0; i < 2; ++i)
    if (!range.Contains(value[i])) Fail(OutOfRange(value[i], range));
}

void FieldReader::Field(std::string_view name, Vector3& value, Range<float> range) {
  Field(name, value);
  if (!lastFound_) return;
  for (int i = 0; i < 3; ++i)
    if (!range.Contains(value[i])) Fail(OutOfRange(value[i], range));
}

// Returns false without touching the count when the list is absent, so the caller can keep its
// default list. Otherwise the count is the array's length, and EndList must follow the elements.
bool FieldReader::BeginList(std::string_view name, size_t& count) {
  const Json* v = Take(name);
  if (!v) return false;
  if (!v->is_array()) Expected("a list (an array)", *v);
  count = v->size();
  // Built before the push, while the last value taken is this list itself. A list inside a list
  // has no name and is labelled by its index, such as "[1]".
  std::string label = lastInArray_ ? "[" + std::to_string(lastIndex_) + "]" : std::string(name);
  frames_.push_back(Frame{v, true, 0, {}, std::move(label)});
  return true;
}

void FieldReader::EndList() { frames_.pop_back(); }

bool FieldReader::BeginRecord(std::string_view name) {
  const Json* v = Take(name);
  if (!v) return false;
  if (!v->is_object()) Expected("a record (an object of fields)", *v);
  std::string label = lastInArray_ ? "[" + std::to_string(lastIndex_) + "]" : std::string(name);
  frames_.push_back(Frame{v, false, 0, {}, std::move(label)});
  return true;
}

void FieldReader::EndRecord() {
  // Must run before the pop, because CheckUnknown builds the path from the open frames, this
  // record's included.
  CheckUnknown(frames_.back());
  frames_.pop_back();
}

// ---------------------------------------------------------------------------
// [SECTION] FieldWriter
// ---------------------------------------------------------------------------

Node RefEncoder::EncodeAsset(const AssetField& field, const Location& where) {
  // Only a field with neither asset nor path is written as null. A path whose asset was never
  // loaded is still written, so the reference is not lost on saving.
  if (!field.asset && field.path.empty()) return Node::Null();
  std::string path = field.path.empty() && field.asset ? field.asset->ContentPath() : field.path;
  if (path.empty()) where.Fail("the data asset was made in code, not loaded from a file: there is no path to save");
  Node n = Node::Object(/*compact=*/true);
  n.Add("asset", Node::String(std::move(path)));
  return n;
}

namespace {
// Range limits and values may be infinite or not a number, and these get words of their own: a
// range open at the top reads "0..inf".
std::string FloatText(float f) {
  std::string out;
  if (std::isfinite(f)) {
    AppendFloat(out, f);
  } else {
    out = std::isnan(f) ? "nan" : f > 0 ? "inf" : "-inf";
  }
  return out;
}
}  // namespace

std::string OutOfRange(int32_t value, Range<int32_t> range) {
  return "the value " + std::to_string(value) + " is outside the range " + std::to_string(range.min) + ".." +
         std::to_string(range.max);
}

std::string OutOfRange(float value, Range<float> range) {
  return "the value " + FloatText(value) + " is outside the range " + FloatText(range.min) + ".." +
         FloatText(range.max);
}

Node FloatArray(const float* values, size_t n, const Location& where) {
  Node a = Node::Array(/*compact=*/true);
  for (size_t i = 0; i < n; ++i) {
    // JSON has no way to write infinity or NaN, so the save stops here, where the field can still
    // be named.
    if (!std::isfinite(values[i])) where.Fail("the value is not a finite number; it cannot be saved");
    a.Push(Node::Float(values[i]));
  }
  return a;
}

FieldWriter::FieldWriter(RefEncoder& refs, Location where) : refs_(refs), where_(std::move(where)) {
  // The stack points at the writer's own root node, so it holds only while the writer stays where
  // it is.
  stack_.push_back(&root_);
}

// Builds the path of the value about to be written. Inside a list the index is the number of
// elements already there, so call it before Put: with two elements in "levels" the next one is
// "levels[2]".
Location FieldWriter::At(std::string_view name) const {
  std::string path;
  for (const std::string& l : labels_) {
    if (!path.empty() && l.front() != '[') path += '.';
    path += l;
  }
  const Node* top = stack_.back();
  if (top->kind == Node::Kind::Array) {
    path += "[" + std::to_string(top->items.size()) + "]";
  } else {
    if (!path.empty()) path += '.';
    path += name;
  }
  return where_.With("field " + Quoted(path));
}

// Returns the stored node, which BeginList and BeginRecord need in order to open it as the new
// top.
Node& FieldWriter::Put(std::string_view name, Node value) {
  Node* top = stack_.back();
  if (top->kind == Node::Kind::Array) return top->Push(std::move(value));
  return top->Add(std::string(name), std::move(value));
}

void FieldWriter::Field(std::string_view name, bool& value) { Put(name, Node::Bool(value)); }
void FieldWriter::Field(std::string_view name, int32_t& value) { Put(name, Node::Int(value)); }

void FieldWriter::Field(std::string_view name, float& value) {
  if (!std::isfinite(value)) At(name).Fail("the value is not a finite number; it cannot be saved");
  Put(name, Node::Float(value));
}

void FieldWriter::Field(std::string_view name, std::string& value) {
  // The encoded text is thrown away; encoding is tried here only to find bad UTF-8 while the
  // field's path is still known.
  std::string scratch;
  try {
    AppendString(scratch, value);
  } catch (const std::invalid_argument&) {
    At(name).Fail("the text is not valid UTF-8; it cannot be saved");
  }
  Put(name, Node::String(value));
}

Node FieldWriter::Floats(std::string_view name, const float* values, size_t n) {
  return FloatArray(values, n, At(name));
}

void FieldWriter::Field(std::string_view name, Vector2& value) {
  const float f[2] = {value.x, value.y};
  Put(name, Floats(name, f, 2));
}

void FieldWriter::Field(std::string_view name, Vector3& value) {
  const float f[3] = {value.x, value.y, value.z};
  Put(name, Floats(name, f, 3));
}

void FieldWriter::Field(std::string_view name, Quaternion& value) {
  const float f[4] = {value.x, value.y, value.z, value.w};
  Put(name, Floats(name, f, 4));
}

// Written as four numbers in every case, so a colour read from "#ff8000" is saved as an array with
// its alpha.
void FieldWriter::Field(std::string_view name, Color& value) {
  const float f[4] = {value.r, value.g, value.b, value.a};
  Put(name, Floats(name, f, 4));
}

// Saving what loading would refuse would only move the error to the next load.
void FieldWriter::Field(std::string_view name, int32_t& value, Range<int32_t> range) {
  if (!range.Contains(value)) At(name).Fail(OutOfRange(value, range) + "; it cannot be saved");
  Field(name, value);
}

void FieldWriter::Field(std::string_view name, float& value, Range<float> range) {
  // A value that is not finite skips the range message and reaches the plain overload, which
  // refuses it with the more fitting one.
  if (std::isfinite(value) && !range.Contains(value)) At(name).Fail(OutOfRange(value, range) + "; it cannot be saved");
  Field(name, value);
}

void FieldWriter::Field(std::string_view name, Vector2& value, Range<float> range) {
  // Both components are checked before anything is added to the output.
  for (int i = 0; i < 2; ++i)
    if (std::isfinite(value[i]) && !range.Contains(value[i]))
      At(name).Fail(OutOfRange(value[i], range) + "; it cannot be saved");
  Field(name, value);
}

void FieldWriter::Field(std::string_view name, Vector3& value, Range<float> range) {
  for (int i = 0; i < 3; ++i)
    if (std::isfinite(value[i]) && !range.Contains(value[i]))
      At(name).Fail(OutOfRange(value[i], range) + "; it cannot be saved");
  Field(name, value);
}

void FieldWriter::Field(std::string_view name, RefField value) { Put(name, refs_.EncodeRef(value.id, At(name))); }

void FieldWriter::Field(std::string_view name, AssetPath& value) {
  // An empty path becomes null, which FieldReader turns back into an empty path.
  Put(name, value.path.empty() ? Node::Null() : Node::String(value.path));
}

void FieldWriter::Field(std::string_view name, AssetField value) { Put(name, refs_.EncodeAsset(value, At(name))); }

bool FieldWriter::BeginList(std::string_view name, size_t&) {
  const Node* top = stack_.back();
  // The label is made before Put adds the node: with two elements in the parent this list is
  // "[2]", and counting afterwards would give "[3]".
  labels_.push_back(top->kind == Node::Kind::Array ? "[" + std::to_string(top->items.size()) + "]" : std::string(name));
  // The pointer to the new node stays good while it is open, because Put adds only to the top of
  // the stack and so the parent does not grow until EndList.
  stack_.push_back(&Put(name, Node::Array()));
  return true;
}

// Nodes and labels are popped together. The stack keeps one entry more than the labels, the
// unlabelled root.
void FieldWriter::EndList() {
  stack_.pop_back();
  labels_.pop_back();
}

bool FieldWriter::BeginRecord(std::string_view name) {
  const Node* top = stack_.back();
  labels_.push_back(top->kind == Node::Kind::Array ? "[" + std::to_string(top->items.size()) + "]" : std::string(name));
  // An object node makes Put store the following values by name, where a list node stores them by
  // position.
  stack_.push_back(&Put(name, Node::Object()));
  return true;
}

void FieldWriter::EndRecord() {
  stack_.pop_back();
  labels_.pop_back();
}

}  // namespace platform::content_internal
