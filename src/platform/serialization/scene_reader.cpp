// Loading scene files and template files.
//
// [SECTION] Object properties shared by objects and overrides
// [SECTION] TreeReader: objects (pass 1), fields (pass 2), placement tables (pass 3)
// [SECTION] Scene files and template files

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "platform/runtime/runtime.h"
#include "platform/serialization/content_state.h"
#include "platform/serialization/field_io.h"
#include "platform/serialization/packed_rows.h"
#include "platform/serialization/scene_file.h"

namespace platform {

namespace content_internal {
namespace {

// ---------------------------------------------------------------------------
// [SECTION] Object properties shared by objects and overrides
// ---------------------------------------------------------------------------

std::string ReadText(const Json& v, const Location& at) {
  // Fail must not return: the readers here use the value right after it, with no branch of their
  // own for a bad one.
  if (!v.is_string()) at.Fail("expected a string, found " + DescribeValue(v));
  return v.get<std::string>();
}

int ReadLayer(const Json& v, const Location& at) {
  // Whole numbers only, so 3.0 is refused. An unsigned value too large for int64_t turns negative
  // in get and fails the first range test.
  if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 31) {
    at.Fail("expected a layer number 0..31, found " + DescribeValue(v));
  }
  return static_cast<int>(v.get<int64_t>());
}

bool ReadBool(const Json& v, const Location& at) {
  if (!v.is_boolean()) at.Fail("expected true or false, found " + DescribeValue(v));
  return v.get<bool>();
}

Vector3 ReadVector3(const Json& v, const Location& at) {
  float f[3];
  if (!ReadFloatArray(v, f, 3)) at.Fail("expected [x, y, z] (3 numbers), found " + DescribeValue(v));
  return {f[0], f[1], f[2]};
}

Quaternion RotationFrom(const float* xyzw, const Location& at) {
  // The constructor takes w first, while files and rows list it last.
  const Quaternion q(xyzw[3], xyzw[0], xyzw[1], xyzw[2]);
  // Written as not-greater so that a NaN length is refused too. Other lengths pass as they are,
  // without normalising here.
  if (!(glm::dot(q, q) > 0.0f)) at.Fail("the rotation [0, 0, 0, 0] has no direction (a quaternion needs a length)");
  return q;
}

Quaternion ReadRotation(const Json& v, const Location& at) {
  float f[4];
  if (!ReadFloatArray(v, f, 4)) at.Fail("expected a quaternion [x, y, z, w] (4 numbers), found " + DescribeValue(v));
  return RotationFrom(f, at);
}

// One property of an object, by its key in an object or its "@key" in an override.
bool ApplyProperty(SceneObject& o, std::string_view key, const Json& v, const Location& at) {
  // An unknown key returns false and leaves the message to the caller. ReadObject sets the name
  // when it creates the object, so "name" arrives here only as an override's "@name".
  if (key == "name") {
    o.SetName(Name(ReadText(v, at)));
  } else if (key == "tag") {
    o.SetTag(Name(ReadText(v, at)));
  } else if (key == "layer") {
    o.SetLayer(ReadLayer(v, at));
  } else if (key == "active") {
    o.SetActive(ReadBool(v, at));
  } else if (key == "position") {
    o.GetTransform().SetLocalPosition(ReadVector3(v, at));
  } else if (key == "rotation") {
    o.GetTransform().SetLocalRotation(ReadRotation(v, at));
  } else if (key == "euler") {
    o.GetTransform().SetLocalRotation(Euler(ReadVector3(v, at)));
  } else if (key == "scale") {
    o.GetTransform().SetLocalScale(ReadVector3(v, at));
  } else {
    return false;
  }
  return true;
}

// Objects of a tree in pre-order (parents before children), the order overrides count in.
void Preorder(const SceneObject& root, std::vector<const SceneObject*>& out) {
  // Appends to out, so two trees of the same shape give lists in which equal positions mean the
  // same object; ApplyOverrides relies on that.
  out.push_back(&root);
  for (size_t i = 0; i < root.ChildCount(); ++i) Preorder(root.ChildAt(i), out);
}

// ---------------------------------------------------------------------------
// [SECTION] TreeReader
// ---------------------------------------------------------------------------

struct LoadedObject {
  SceneObject* object;
  const Json* json;
  std::string path;
};

struct LoadedComponent {
  Component* component;
  const Json* fields;  // null: none given
  // An index into objects_, not a pointer, because that vector still grows while children are
  // read.
  size_t object;
};

struct PendingTable {
  size_t object;
  const Json* table;
  size_t index;
};

// Columns of a placement table: the offset of each in a row, or -1.
struct Columns {
  // For ["scale", "position"] scale is 0, position is 3, rotation stays -1 and width is 6.
  int position = -1;
  int rotation = -1;
  int scale = -1;
  size_t width = 0;
  std::string shape;  // "position x y z, rotation x y z w" for messages
};

// Placed template copies in one scene file: the game's levels stay below 200,000.
constexpr size_t kMaxPlacedCopies = 500'000;

const Json& NoFields() {
  // Static, so the returned reference stays valid. It lets a component without "fields" go through
  // the same reader as the rest.
  static const Json empty = Json::object();
  return empty;
}

// Builds the objects of one file in passes that must run in order: ReadObject for each root, then
// ReadFields, then, for scenes, ReadPlacements, and Commit last. The first pass creates objects
// and components and notes what is still to do in components_ and tables_, because a field may
// refer to an object that comes later in the file. Those notes point into the parsed document,
// which must stay alive and unchanged throughout. One reader serves one load, since ids, notes and
// the copy count add up over its calls.
class TreeReader {
 public:
  TreeReader(ContentLibrary& library, std::string file, bool scene)
      : library_(library), file_(file), allowPlacements_(scene) {}

  // Pass 1: the object, its components (without fields) and its children. A root of a scene
  // (`scene`), a child (`parent`), or a detached root handed out in `detached`.
  SceneObject& ReadObject(const Json& j, const Location& at, Scene* scene, SceneObject* parent,
                          std::unique_ptr<SceneObject>* detached, const std::string& parentPath) {
    if (!j.is_object()) at.Fail("expected an object, found " + DescribeValue(j));
    CheckKeys(j, at, "an object",
              {"id", "name", "tag", "layer", "active", "position", "rotation", "euler", "scale", "components",
               "children", "placements"});
    std::string name = "GameObject";
    if (const auto it = j.find("name"); it != j.end()) name = ReadText(*it, at.With("key 'name'"));

    // A parent takes precedence over a scene. With neither, detached has to be given, as it
    // receives the new object.
    SceneObject* o = nullptr;
    if (parent) {
      o = &parent->CreateChild(Name(name));
    } else if (scene) {
      o = &scene->CreateObject(Name(name));
    } else {
      *detached = std::make_unique<SceneObject>(Name(name));
      o = detached->get();
    }
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    // From here on messages name the object by its path instead of by its place in nested arrays.
    const Location here = file_.With("object " + Quoted(path));
    // Taken before the push, since reading the children adds more entries behind this one.
    const size_t index = objects_.size();
    objects_.push_back(LoadedObject{o, &j, path});

    if (const auto it = j.find("id"); it != j.end()) {
      FileId id = ReadFileId(*it, here.With("key 'id'"));
      // emplace leaves an existing entry alone, so on a duplicate pos leads to the object that had
      // the id first, which the message names.
      const auto [pos, fresh] = ids_.emplace(id.Key(), o);
      if (!fresh) {
        here.Fail("duplicate id " + it->dump() + " (object " + Quoted(ObjectPathOf(*pos->second)) + " has it too)");
      }
      idsToRecord_.emplace_back(o, std::move(id));
    }
    if (j.contains("rotation") && j.contains("euler")) here.Fail("give \"rotation\" or \"euler\", not both");
    // Applied in this fixed order, whatever order the file has.
    for (const char* key : {"tag", "layer", "active", "position", "rotation", "euler", "scale"}) {
      if (const auto it = j.find(key); it != j.end())
        ApplyProperty(*o, key, *it, here.With("key '" + std::string(key) + "'"));
    }

    // Components are attached at once but wait for their fields until ReadFields, when each object
    // of the file exists.
    if (const auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) here.Fail("\"components\" must be an array, found " + DescribeValue(*it));
      for (size_t k = 0; k < it->size(); ++k)
        ReadComponent((*it)[k], here.With("components[" + std::to_string(k) + "]"), *o, index);
    }
    if (const auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) here.Fail("\"children\" must be an array, found " + DescribeValue(*it));
      for (size_t k = 0; k < it->size(); ++k) {
        // The recursion runs before this object's own tables are queued, so tables of descendants
        // come first in tables_.
        ReadObject((*it)[k], here.With("children[" + std::to_string(k) + "]"), nullptr, o, nullptr, path);
      }
    }
    if (const auto it = j.find("placements"); it != j.end()) {
      // LoadTemplateFile does not call ReadPlacements, so a table in a template has to be refused
      // here.
      if (!allowPlacements_) here.Fail("placement tables are only allowed in scene files, not in templates");
      if (!it->is_array()) here.Fail("\"placements\" must be an array, found " + DescribeValue(*it));
      for (size_t k = 0; k < it->size(); ++k) tables_.push_back(PendingTable{index, &(*it)[k], k});
    }
    return *o;
  }

  // Pass 2: every object exists, so references by id resolve.
  void ReadFields() {
    // Components come in file order, an object's own before those of its children. ids_ is
    // complete by now, and each message starts again from the file and the object's path.
    for (const LoadedComponent& c : components_) {
      const Location at =
          file_.With("object " + Quoted(objects_[c.object].path)).With("component " + c.component->Type().name);
      FieldReader reader(ReadScope{library_, &ids_}, c.fields ? *c.fields : NoFields(), at);
      reader.Read(*c.component);
    }
  }

  // Pass 3: template copies, after the holder's own children (references in overrides may
  // name any object of the file).
  void ReadPlacements() {
    // Copies are not added to objects_ or components_, so ReadFields does not see them: what
    // differs from the template comes from the row and from ApplyOverrides.
    for (const PendingTable& t : tables_) ReadTable(t);
  }

  // Tells the library what the saver must know; only a complete load gets here.
  void Commit() {
    if (!library_.RemembersForSaving()) return;
    ContentLibrary::State& st = library_.Internal();
    // The ids are moved out of the list, so Commit is meant to run once per reader.
    for (auto& [object, id] : idsToRecord_) st.fileIds[Pack(object->Id())] = std::move(id);
    st.instances.reserve(st.instances.size() + instances_.size());
    for (const auto& [key, path] : instances_) st.instances[key] = path;
  }

 private:
  void ReadComponent(const Json& j, const Location& at, SceneObject& o, size_t objectIndex) {
    if (!j.is_object()) at.Fail("expected a component {\"type\": name, \"fields\": {...}}, found " + DescribeValue(j));
    CheckKeys(j, at, "a component", {"type", "enabled", "fields"});
    const auto type = j.find("type");
    if (type == j.end()) at.Fail("missing \"type\": the registered name of the component type");
    if (!type->is_string()) at.Fail("\"type\" must be a string, found " + DescribeValue(*type));
    const std::string& typeName = type->get_ref<const std::string&>();
    const ComponentType* t = FindComponentType(typeName);
    if (!t) at.Fail("unknown component type " + Quoted(typeName));
    if (!t->create) at.Fail("the component type " + typeName + " cannot be made from a file (no default constructor)");
    const Json* fields = nullptr;
    if (const auto it = j.find("fields"); it != j.end()) {
      if (!it->is_object()) at.Fail("\"fields\" must be an object, found " + DescribeValue(*it));
      fields = &*it;
    }
    // Takes hold of the raw pointer from create at once, so the component has an owner until the
    // object takes it over.
    std::unique_ptr<Component> made(t->create());
    Component& c = o.AddComponent(std::move(made), *t);
    // The enabled state is set now, while the fields wait for pass 2. Without the key the
    // component keeps the state it was made with.
    if (const auto it = j.find("enabled"); it != j.end()) c.SetEnabled(ReadBool(*it, at.With("key 'enabled'")));
    components_.push_back(LoadedComponent{&c, fields, objectIndex});
  }

  Columns ReadColumns(const Json* j, const Location& at) {
    Columns c;
    static const Json kDefault = Json::array({"position", "rotation"});
    const Json& list = j ? *j : kDefault;
    if (!list.is_array() || list.empty()) {
      at.Fail("\"columns\" must be a list of \"position\", \"rotation\", \"scale\", found " + DescribeValue(list));
    }
    for (const Json& col : list) {
      // An entry that is not a string becomes the empty name, matches no slot and ends in the
      // unknown-column message.
      const std::string name = col.is_string() ? col.get<std::string>() : std::string();
      int* slot = name == "position"   ? &c.position
                  : name == "rotation" ? &c.rotation
                  : name == "scale"    ? &c.scale
                                       : nullptr;
      if (!slot) at.Fail("unknown column " + col.dump() + " (columns are \"position\", \"rotation\", \"scale\")");
      // A slot still at -1 has not been listed; any offset means a repeat. This also caps width at
      // 3 + 4 + 3 = 10, the size of the values buffer in ReadTable.
      if (*slot >= 0) at.Fail("the column " + col.dump() + " is listed twice");
      *slot = static_cast<int>(c.width);
      const size_t n = name == "rotation" ? 4 : 3;
      c.width += n;
      if (!c.shape.empty()) c.shape += ", ";
      c.shape += name + (n == 4 ? " x y z w" : " x y z");
    }
    return c;
  }

  void ReadTable(const PendingTable& t) {
    const LoadedObject& holder = objects_[t.object];
    const Location at = file_.With("object " + Quoted(holder.path)).With("placements[" + std::to_string(t.index) + "]");
    const Json& table = *t.table;
    if (!table.is_object())
      at.Fail("expected a placement table {\"template\", \"columns\", \"rows\"}, found " + DescribeValue(table));
    CheckKeys(table, at, "a placement table", {"template", "columns", "rows", "count", "bounds", "packed", "overrides"});
    const auto tk = table.find("template");
    if (tk == table.end()) at.Fail("missing \"template\": the path of the template to place");
    const SceneObject& tmpl = ReferencedTemplate(library_, *tk, at);
    // Looked up once; the rows then share this pointer in instances_, so the string must stay in
    // place until Commit.
    const std::string* templatePath = library_.TemplatePathOf(tmpl);
    const auto ck = table.find("columns");
    const Columns cols = ReadColumns(ck == table.end() ? nullptr : &*ck, at);
    if (table.contains("packed")) {
      ReadPackedTable(table, cols, tmpl, templatePath, holder, at);
      return;
    }
    for (const char* key : {"count", "bounds", "overrides"})
      if (table.contains(key)) at.Fail(Quoted(key) + " belongs to a packed table (one with \"packed\" rows)");
    const auto rk = table.find("rows");
    if (rk == table.end() || !rk->is_array()) at.Fail("\"rows\" must be an array of rows");
    // Each copy is a whole object tree: the count is checked before any is made.
    placed_ += rk->size();
    // placed_ carries over from one text table to the next: 300,000 rows and then 250,000 stop at
    // the second table, before its first copy.
    if (placed_ > kMaxPlacedCopies) {
      at.Fail("the file places " + std::to_string(placed_) + " copies so far; a scene places at most " +
              std::to_string(kMaxPlacedCopies));
    }

    Runtime& runtime = *holder.object->GetRuntime();
    Transform& parent = holder.object->GetTransform();
    float values[10];
    const Json& rows = *rk;
    for (size_t i = 0; i < rows.size(); ++i) {
      const Json& row = rows[i];
      const Json* text = nullptr;
      const Json* overrides = nullptr;
      // A row is either the bare text or a pair of text and overrides. Both forms end in the same
      // text pointer, and overrides stays null for the first.
      if (row.is_string()) {
        text = &row;
      } else if (row.is_array() && row.size() == 2 && row[0].is_string() && row[1].is_object()) {
        text = &row[0];
        overrides = &row[1];
      } else {
        RowLocation(at, i).Fail("expected \"numbers\" or [\"numbers\", {overrides}], found " + DescribeValue(row));
      }
      // Parsed first, so a malformed row fails before its copy is made.
      ParseRow(text->get_ref<const std::string&>(), cols, values, at, i);

      SceneObject& copy = runtime.Instantiate(tmpl, &parent);
      Transform& tr = copy.GetTransform();
      // Columns that are not listed leave the template's own value in the copy.
      if (cols.position >= 0)
        tr.SetLocalPosition(Vector3(values[cols.position], values[cols.position + 1], values[cols.position + 2]));
      if (cols.rotation >= 0) tr.SetLocalRotation(RotationFrom(values + cols.rotation, RowLocation(at, i)));
      if (cols.scale >= 0)
        tr.SetLocalScale(Vector3(values[cols.scale], values[cols.scale + 1], values[cols.scale + 2]));
      if (library_.RemembersForSaving()) instances_.emplace_back(Pack(copy.Id()), templatePath);
      // Applied last, so an override such as "@position" wins over the row's numbers.
      if (overrides) ApplyOverrides(copy, tmpl, *overrides, RowLocation(at, i));
    }
  }

  // Rows as bytes (packed_rows.h): "count" rows of position and rotation in the base64
  // strings of "packed", and the rows that differ from the template in "overrides".
  void ReadPackedTable(const Json& table, const Columns& cols, const SceneObject& tmpl, const std::string* templatePath,
                       const LoadedObject& holder, const Location& at) {
    if (table.contains("rows")) at.Fail("a placement table has \"rows\" or \"packed\", not both");
    // Fixed because a packed row has room for just these seven numbers in this order. The default
    // columns pass.
    if (cols.position != 0 || cols.rotation != 3 || cols.scale >= 0)
      at.Fail("a packed table's columns are [\"position\", \"rotation\"]");
    const auto count = table.find("count");
    // is_number_unsigned refuses negative and fractional numbers. The cap bounds the reservation
    // below: 2^24 rows of 14 bytes are 234,881,024 bytes.
    if (count == table.end() || !count->is_number_unsigned() || count->get<uint64_t>() > (uint64_t{1} << 24))
      at.Fail("\"count\" must be the number of packed rows (0 to 16777216), found " +
              (count == table.end() ? std::string("nothing") : DescribeValue(*count)));
    const auto rows = static_cast<size_t>(count->get<uint64_t>());
    const auto bk = table.find("bounds");
    // A power of two shares no bit with the number below it: 16 & 15 is 0, 12 & 11 is 8. Zero
    // would pass that test too, so the lower limit is checked as well.
    const bool boundsOk = bk != table.end() && bk->is_number_unsigned() && bk->get<uint64_t>() >= 1 &&
                          bk->get<uint64_t>() <= static_cast<uint64_t>(kMaxPackedBounds) &&
                          (bk->get<uint64_t>() & (bk->get<uint64_t>() - 1)) == 0;
    if (!boundsOk)
      at.Fail("\"bounds\" must be a power of two from 1 to " + std::to_string(kMaxPackedBounds) + ", found " +
              (bk == table.end() ? std::string("nothing") : DescribeValue(*bk)));
    const auto bounds = static_cast<int64_t>(bk->get<uint64_t>());
    const Json& packed = table.at("packed");
    if (!packed.is_array()) at.Fail("\"packed\" must be an array of base64 strings, found " + DescribeValue(packed));
    std::vector<uint8_t> bytes;
    bytes.reserve(rows * kPackedRowBytes);
    for (size_t i = 0; i < packed.size(); ++i) {
      const Location here = at.With("packed[" + std::to_string(i) + "]");
      if (!packed[i].is_string()) here.Fail("expected a base64 string, found " + DescribeValue(packed[i]));
      const std::string& text = packed[i].get_ref<const std::string&>();
      // Checked before decoding, so bytes cannot run far past the count. The estimate includes
      // padding, up to two bytes: one row of 14 bytes takes 20 characters, counted as 15, and 15
      // is within 14 + 2.
      if (bytes.size() + text.size() / 4 * 3 > rows * kPackedRowBytes + 2)
        here.Fail("holds more rows than \"count\" says (" + std::to_string(rows) + ")");
      size_t badAt = 0;
      // Each string is decoded on its own and appended, so a row may start in one string and end
      // in the next.
      if (!Base64Decode(text, bytes, badAt)) {
        here.Fail(badAt >= text.size() ? "is not base64: its length is not a multiple of 4"
                                       : "is not base64: character " + std::to_string(badAt) + " is " +
                                             Quoted(std::string(1, text[badAt])));
      }
    }
    // The check in the loop lets up to two bytes too many through and says nothing of too few;
    // this one is exact.
    if (bytes.size() != rows * kPackedRowBytes)
      at.Fail("\"packed\" holds " + std::to_string(bytes.size()) + " bytes, but \"count\" " + std::to_string(rows) +
              " rows need " + std::to_string(rows * kPackedRowBytes) + " (" + std::to_string(kPackedRowBytes) +
              " a row)");

    // Overrides by row, ascending.
    std::vector<std::pair<size_t, const Json*>> overrides;
    if (const auto ok = table.find("overrides"); ok != table.end()) {
      if (!ok->is_array()) at.Fail("\"overrides\" must be an array of [row, {overrides}], found " + DescribeValue(*ok));
      for (size_t i = 0; i < ok->size(); ++i) {
        const Json& entry = (*ok)[i];
        const Location here = at.With("overrides[" + std::to_string(i) + "]");
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number_unsigned() || !entry[1].is_object())
          here.Fail("expected [row, {overrides}], found " + DescribeValue(entry));
        const auto row = entry[0].get<uint64_t>();
        if (row >= rows) here.Fail("row " + std::to_string(row) + " is past the table's " + std::to_string(rows) + " rows");
        // Strictly rising rows rule out duplicates and let the loop below go through the list with
        // one cursor.
        if (!overrides.empty() && row <= overrides.back().first)
          here.Fail("rows must be listed in increasing order (" + std::to_string(row) + " follows " +
                    std::to_string(overrides.back().first) + ")");
        overrides.emplace_back(static_cast<size_t>(row), &entry[1]);
      }
    }

    Runtime& runtime = *holder.object->GetRuntime();
    Transform& parent = holder.object->GetTransform();
    // Index of the first override not yet applied. With overrides for rows 2 and 5 it stays 0
    // until i is 2, then waits at 1 until i is 5.
    size_t next = 0;
    for (size_t i = 0; i < rows; ++i) {
      Vector3 position;
      Quaternion rotation;
      ReadPackedRow(bytes, i, bounds, position, rotation);
      // Tested here because ReadPackedRow hands back a zero rotation without complaint.
      if (!(glm::dot(rotation, rotation) > 0.0f))
        RowLocation(at, i).Fail("the rotation [0, 0, 0, 0] has no direction (a quaternion needs a length)");
      SceneObject& copy = runtime.Instantiate(tmpl, &parent);
      Transform& tr = copy.GetTransform();
      tr.SetLocalPosition(position);
      tr.SetLocalRotation(rotation);
      if (library_.RemembersForSaving()) instances_.emplace_back(Pack(copy.Id()), templatePath);
      if (next < overrides.size() && overrides[next].first == i)
        ApplyOverrides(copy, tmpl, *overrides[next++].second, RowLocation(at, i));
    }
  }

  static Location RowLocation(const Location& table, size_t row) {
    return table.With("rows[" + std::to_string(row) + "]");
  }

  static void ParseRow(const std::string& s, const Columns& cols, float* out, const Location& at, size_t row) {
    // out needs room for cols.width floats. Only spaces separate numbers; a tab ends up in the
    // not-a-number message.
    const char* p = s.data();
    const char* const end = p + s.size();
    size_t n = 0;
    for (;;) {
      while (p < end && *p == ' ') ++p;
      if (p == end) break;
      const char* q = p;
      float f = 0.0f;
      const auto [stop, ec] = std::from_chars(p, end, f);
      // from_chars also reads "inf" and "nan", so the finite test is needed, and it stops early at
      // "1.5x", so the next character must be a space or the end.
      if (ec != std::errc() || !std::isfinite(f) || (stop < end && *stop != ' ')) {
        while (q < end && *q != ' ') ++q;
        RowLocation(at, row).Fail(Quoted(std::string_view(p, static_cast<size_t>(q - p))) + " is not a number");
      }
      if (n == cols.width) break;  // too many: counted below
      out[n++] = f;
      p = stop;
    }
    // Too few numbers show as n below width, too many as p stopped before the end. The words are
    // then counted afresh: nine numbers for seven columns leave the loop with n = 7 and are
    // reported as nine.
    if (n != cols.width || p != end) {
      size_t found = 0;
      for (const char* c = s.data(); c < end;) {
        while (c < end && *c == ' ') ++c;
        if (c == end) break;
        ++found;
        while (c < end && *c != ' ') ++c;
      }
      RowLocation(at, row).Fail("expected " + std::to_string(cols.width) + " numbers (" + cols.shape + "), found " +
                                std::to_string(found));
    }
  }

  void ApplyOverrides(SceneObject& copy, const SceneObject& tmpl, const Json& overrides, const Location& rowAt) {
    for (const auto& [key, value] : overrides.items()) {
      const Location at = rowAt.With("override " + Quoted(key));
      // The last slash divides the object's path from the target: "Arm/Hand/Light.range" gives
      // "Arm/Hand" and "Light.range". Without a slash the target belongs to the copy's root.
      const size_t slash = key.rfind('/');
      const std::string objectPath = slash == std::string::npos ? std::string() : key.substr(0, slash);
      const std::string target = slash == std::string::npos ? key : key.substr(slash + 1);
      SceneObject* o = &copy;
      if (!objectPath.empty()) {
        // Paths name the template's objects, so renaming overrides never hide one another.
        const Transform* inTemplate = tmpl.GetTransform().Find(objectPath);
        if (!inTemplate) at.Fail("the template has no object " + Quoted(objectPath));
        // The object found in the template is carried over by its pre-order position, so the
        // copy's tree must still have the template's shape.
        std::vector<const SceneObject*> a, b;
        Preorder(tmpl, a);
        Preorder(copy, b);
        for (size_t k = 0; k < a.size(); ++k)
          if (a[k] == &inTemplate->Owner()) o = const_cast<SceneObject*>(b[k]);
      }
      if (!target.empty() && target.front() == '@') {
        if (!ApplyProperty(*o, std::string_view(target).substr(1), value, at)) {
          at.Fail(
              "unknown property (properties are @name, @tag, @layer, @active, @position, @rotation, @euler, @scale)");
        }
        continue;
      }
      // The last dot is used, so a type name may contain dots itself, but a field name may not.
      const size_t dot = target.rfind('.');
      if (dot == std::string::npos || dot == 0 || dot + 1 == target.size()) {
        at.Fail(
            "an override names \"@property\" or \"ComponentType.field\", with \"Child/Path/\" in front for an "
            "object below the root");
      }
      std::string typeName = target.substr(0, dot);
      const std::string field = target.substr(dot + 1);
      // "Light#1.range" means the second Light of the object, counting from 0; without '#' it is
      // the first.
      size_t nth = 0;
      if (const size_t hash = typeName.rfind('#'); hash != std::string::npos) {
        const std::string digits = typeName.substr(hash + 1);
        const auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), nth);
        // The digits must use up the rest of the name, so "#1x" and a bare "#" are refused.
        if (ec != std::errc() || stop != digits.data() + digits.size())
          at.Fail("'#' is followed by a component number");
        typeName.resize(hash);
      }
      Component* component = nullptr;
      // seen counts only components whose type name matches exactly, so others in between do not
      // shift the number.
      for (size_t k = 0, seen = 0; k < o->ComponentCount() && !component; ++k) {
        if (o->ComponentAt(k).Type().name != typeName) continue;
        if (seen++ == nth) component = &o->ComponentAt(k);
      }
      if (!component) {
        at.Fail("object " + Quoted(ObjectPathOf(*o)) + " has no component " + typeName +
                (nth > 0 ? " #" + std::to_string(nth) : std::string()));
      }
      // Wraps the value in an object with one key, so it goes through the FieldReader used in pass
      // 2, with the same table of the file's ids.
      Json one = Json::object();
      one[field] = value;
      FieldReader reader(ReadScope{library_, &ids_}, one, at);
      reader.Read(*component);
    }
  }

  ContentLibrary& library_;
  Location file_;
  bool allowPlacements_;
  IdTable ids_;
  std::vector<std::pair<SceneObject*, FileId>> idsToRecord_;
  std::vector<LoadedObject> objects_;
  std::vector<LoadedComponent> components_;
  std::vector<PendingTable> tables_;
  std::vector<std::pair<uint64_t, const std::string*>> instances_;
  size_t placed_ = 0;
};

}  // namespace

std::unique_ptr<SceneObject> LoadTemplateFile(ContentLibrary& library, const std::string& path) {
  const std::string text = ReadContentFile(library, path);
  const Json root = ParseJson(text, path);
  CheckHeader(root, path, "shearball-template", {"format", "version", "root"});
  const auto r = root.find("root");
  if (r == root.end()) Location(path).Fail("missing \"root\": the template's root object");
  // root must outlive the reader's passes, since pass 2 reads fields through pointers into it.
  TreeReader reader(library, path, /*scene=*/false);
  std::unique_ptr<SceneObject> object;
  // With neither scene nor parent the new root is handed out through object. If a later step
  // throws, object deletes the half-built tree.
  reader.ReadObject(*r, Location(path).With("root"), nullptr, nullptr, &object, "");
  reader.ReadFields();
  reader.Commit();
  return object;
}

}  // namespace content_internal

// ---------------------------------------------------------------------------
// [SECTION] Scene files and template files
// ---------------------------------------------------------------------------

using namespace content_internal;

// Kept for the life of the SceneFile, because each Build points into root.
struct SceneFile::Parsed {
  std::string path;
  Json root;
};

SceneFile::SceneFile(std::unique_ptr<Parsed> parsed) : parsed_(std::move(parsed)) {}
// Defaulted here, where Parsed is complete: the header only declares it, and unique_ptr needs the
// full type to delete it. A moved-from SceneFile has no Parsed, so Path and Build must not be
// called on it.
SceneFile::SceneFile(SceneFile&&) noexcept = default;
SceneFile& SceneFile::operator=(SceneFile&&) noexcept = default;
SceneFile::~SceneFile() = default;

const std::string& SceneFile::Path() const { return parsed_->path; }

SceneFile SceneFile::Read(ContentLibrary& library, std::string_view path) {
  auto parsed = std::make_unique<Parsed>();
  parsed->path = ContentLibrary::NormalizePath(path);
  const std::string text = ReadContentFile(library, parsed->path);
  parsed->root = ParseJson(text, parsed->path);
  CheckHeader(parsed->root, parsed->path, "shearball-scene", {"format", "version", "objects"});
  const auto objects = parsed->root.find("objects");
  // A scene file without "objects" is accepted and builds no objects.
  if (objects != parsed->root.end() && !objects->is_array()) {
    Location(parsed->path).Fail("\"objects\" must be an array, found " + DescribeValue(*objects));
  }
  return SceneFile(std::move(parsed));
}

void SceneFile::Build(Scene& scene) const {
  if (!scene.IsBuilding()) {
    throw std::logic_error("scene file '" + parsed_->path +
                           "' can only be loaded into a scene being built (use a SceneBuilder)");
  }
  ContentLibrary& library = ContentLibrary::Of(scene.GetRuntime());
  scene.SetSource(parsed_->path);
  // A new reader for each call, while the document is only read, so the same SceneFile can be
  // built again.
  TreeReader reader(library, parsed_->path, /*scene=*/true);
  const Location file(parsed_->path);
  if (const auto objects = parsed_->root.find("objects"); objects != parsed_->root.end()) {
    for (size_t i = 0; i < objects->size(); ++i) {
      reader.ReadObject((*objects)[i], file.With("objects[" + std::to_string(i) + "]"), &scene, nullptr, nullptr, "");
    }
  }
  // Fields come before copies: at this point ids_ and the file's own objects are complete. Commit
  // stays last, so a throw from an earlier step leaves nothing recorded by this reader.
  reader.ReadFields();
  reader.ReadPlacements();
  reader.Commit();
}

void LoadSceneFile(Scene& scene, std::string_view path) {
  SceneFile::Read(ContentLibrary::Of(scene.GetRuntime()), path).Build(scene);
}

SceneBuilder SceneFileBuilder(std::string path) {
  // The lambda owns the path, and each run reads and parses the file again.
  return [path = std::move(path)](Scene& scene) { LoadSceneFile(scene, path); };
}

}  // namespace platform
