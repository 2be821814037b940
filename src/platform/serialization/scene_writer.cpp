// Saving scenes, templates and data assets.
//
// [SECTION] Helpers: stable rotations, local references, tree walks
// [SECTION] TreeWriter: planning placement tables, ids, references, output
// [SECTION] Public functions and file writing

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/serialization/content_state.h"
#include "platform/serialization/field_io.h"
#include "platform/serialization/packed_rows.h"
#include "platform/serialization/scene_file.h"

namespace platform {
namespace content_internal {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// [SECTION] Helpers
// ---------------------------------------------------------------------------

// Runs of at least this many copies of one template (and no scale of their own) are saved
// as a packed table: baked hair, tens of thousands of units, in a seventh of the text.
constexpr size_t kPackFrom = 1000;

// Markers of the comparison encoding; never written to a file.
constexpr std::string_view kLocal = "\x01local";
constexpr std::string_view kRaw = "\x01raw";

// Loading sets rotations through `Transform::SetLocalRotation`, which normalises: a
// quaternion that is unit to the last bit is kept, another one changes a little. The saver
// writes a rotation that the loader keeps bit for bit, so a saved file loads and saves to
// the same text; it differs from the one in memory by a few units in the last place.
class StableRotations {
 public:
  Quaternion Stable(const Quaternion& q) {
    if (Kept(q)) return q;
    const Quaternion n = glm::normalize(q);
    if (Kept(n)) return n;
    float c[4] = {n.x, n.y, n.z, n.w};
    int order[4] = {0, 1, 2, 3};
    std::sort(order, order + 4, [&](int a, int b) { return std::fabs(c[a]) > std::fabs(c[b]); });
    for (int step = 1; step <= 32; ++step) {
      for (int i : order) {
        for (float toward : {2.0f, -2.0f}) {
          float v = c[i];
          for (int s = 0; s < step; ++s) v = std::nextafter(v, toward);
          float d[4] = {c[0], c[1], c[2], c[3]};
          d[i] = v;
          const Quaternion cand(d[3], d[0], d[1], d[2]);
          if (Kept(cand)) return cand;
        }
      }
    }
    return n;
  }

 private:
  bool Kept(const Quaternion& q) {
    scratch_.GetTransform().SetLocalRotation(q);
    const Quaternion& r = scratch_.GetTransform().LocalRotation();
    return r.x == q.x && r.y == q.y && r.z == q.z && r.w == q.w;
  }
  SceneObject scratch_{Name("rotation check")};
};

bool HasLocal(const Node& n) {
  for (const auto& [k, v] : n.members)
    if (k == kLocal || HasLocal(v)) return true;
  for (const Node& item : n.items)
    if (HasLocal(item)) return true;
  return false;
}

void LivePreorder(const SceneObject& root, std::vector<const SceneObject*>& out) {
  out.push_back(&root);
  for (size_t i = 0; i < root.ChildCount(); ++i)
    if (!root.ChildAt(i).IsDestroyed()) LivePreorder(root.ChildAt(i), out);
}

std::vector<Component*> LiveComponents(const SceneObject& o) {
  std::vector<Component*> out;
  for (size_t i = 0; i < o.ComponentCount(); ++i)
    if (!o.ComponentAt(i).IsDestroyed()) out.push_back(&o.ComponentAt(i));
  return out;
}

std::vector<SceneObject*> LiveChildren(const SceneObject& o) {
  std::vector<SceneObject*> out;
  for (size_t i = 0; i < o.ChildCount(); ++i)
    if (!o.ChildAt(i).IsDestroyed()) out.push_back(&o.ChildAt(i));
  return out;
}

// Same tree of children and the same component types (and enabled flags) in the same order.
bool SameShape(const SceneObject& a, const SceneObject& b) {
  const auto ca = LiveComponents(a);
  const auto cb = LiveComponents(b);
  if (ca.size() != cb.size()) return false;
  for (size_t i = 0; i < ca.size(); ++i)
    if (&ca[i]->Type() != &cb[i]->Type() || ca[i]->IsEnabled() != cb[i]->IsEnabled()) return false;
  const auto ka = LiveChildren(a);
  const auto kb = LiveChildren(b);
  if (ka.size() != kb.size()) return false;
  for (size_t i = 0; i < ka.size(); ++i)
    if (!SameShape(*ka[i], *kb[i])) return false;
  return true;
}

// References inside one tree by position (object in pre-order, component), anything else by
// raw id: two trees compare equal exactly when one is an unchanged copy of the other.
class LocalRefs final : public RefEncoder {
 public:
  explicit LocalRefs(const std::vector<const SceneObject*>& objects) : objects_(objects) {}

  Node EncodeRef(ObjectId id, const Location&) override {
    Object* target = Ref<Object>::FromId(id).Get();
    if (!target) return Node::Null();
    for (size_t k = 0; k < objects_.size(); ++k) {
      const SceneObject* o = objects_[k];
      int component = -2;
      if (o == target) component = -1;
      for (size_t c = 0; c < o->ComponentCount() && component == -2; ++c)
        if (&o->ComponentAt(c) == target) component = static_cast<int>(c);
      if (component == -2) continue;
      Node n = Node::Object();
      n.Add(std::string(kLocal), Node::Int(static_cast<int64_t>(k)));
      n.Add("c", Node::Int(component));
      return n;
    }
    Node n = Node::Object();
    n.Add(std::string(kRaw), Node::Int(static_cast<int64_t>(Pack(id))));
    return n;
  }

  Node EncodeAsset(const AssetField& field, const Location&) override {
    Node n = Node::Object();
    n.Add(std::string(kRaw), Node::Int(static_cast<int64_t>(reinterpret_cast<intptr_t>(field.asset.get()))));
    n.Add("p", Node::String(field.path));
    return n;
  }

 private:
  const std::vector<const SceneObject*>& objects_;
};

// Collects the targets of every reference field.
class RefCollector final : public FieldVisitor {
 public:
  std::vector<ObjectId> ids;
  void Field(std::string_view, bool&) override {}
  void Field(std::string_view, int32_t&) override {}
  void Field(std::string_view, float&) override {}
  void Field(std::string_view, std::string&) override {}
  void Field(std::string_view, Vector2&) override {}
  void Field(std::string_view, Vector3&) override {}
  void Field(std::string_view, Quaternion&) override {}
  void Field(std::string_view, Color&) override {}
  void Field(std::string_view, AssetPath&) override {}
  void Field(std::string_view, AssetField) override {}
  void Field(std::string_view, RefField ref) override {
    if (!ref.id.IsNull()) ids.push_back(ref.id);
  }
  bool BeginList(std::string_view, size_t&) override { return true; }
  void EndList() override {}
  bool BeginRecord(std::string_view) override { return true; }
  void EndRecord() override {}
};

Node TextNode(const std::string& text, const Location& at) {
  std::string scratch;
  try {
    AppendString(scratch, text);
  } catch (const std::invalid_argument&) {
    at.Fail("the text is not valid UTF-8; it cannot be saved");
  }
  return Node::String(text);
}

void AppendRowNumbers(std::string& out, const float* v, size_t n, const Location& at) {
  for (size_t i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) at.Fail("the placement is not a finite number; it cannot be saved");
    if (!out.empty()) out += ' ';
    AppendFloat(out, v[i]);
  }
}

// ---------------------------------------------------------------------------
// [SECTION] TreeWriter
// ---------------------------------------------------------------------------

struct TemplateInfo {
  const SceneObject* root = nullptr;
  const std::string* path = nullptr;
  std::vector<const SceneObject*> objects;  // pre-order
  std::vector<std::string> paths;           // below the root; "" for the root
  std::vector<bool> addressable;            // the path finds this object again
  std::vector<std::vector<Node>> fields;    // per object, per component, references by position
};

struct Override {
  std::string key;
  bool isField = false;
  Node value;         // a property's value
  size_t object = 0;  // a field: where it is, written when the file is
  size_t component = 0;
  std::string field;
};

struct PlacedCopy {
  SceneObject* root = nullptr;
  const TemplateInfo* info = nullptr;
  std::vector<Override> overrides;
  bool keep = true;  // false: written as an ordinary object
};

class TreeWriter final : public RefEncoder {
 public:
  TreeWriter(ContentLibrary& library, std::string label) : library_(library), file_(std::move(label)) {}

  Node WriteScene(Scene& scene) {
    std::vector<SceneObject*> roots;
    for (size_t i = 0; i < scene.RootCount(); ++i)
      if (!scene.Root(i).IsDestroyed()) roots.push_back(&scene.Root(i));
    for (SceneObject* r : roots) Plan(*r);
    for (PlacedCopy& c : copies_) Diff(c);
    DemoteReferencedCopies(roots);
    KeepTrailingRuns();
    for (SceneObject* r : roots) CollectFull(*r);
    AssignIds();

    Node file = Header("shearball-scene");
    Node& objects = file.Add("objects", Node::Array());
    for (SceneObject* r : roots) objects.Push(ObjectNode(*r));
    return file;
  }

  Node WriteTemplate(SceneObject& root) {
    CollectFull(root);
    AssignIds();
    Node file = Header("shearball-template");
    file.Add("root", ObjectNode(root));
    return file;
  }

  Node WriteAsset(DataAsset& asset) {
    assetOnly_ = true;
    const DataAssetType* type = asset.Type() ? asset.Type() : FindDataAssetType(DottedTypeName(typeid(asset)));
    if (!type)
      file_.Fail("the data asset type " + DottedTypeName(typeid(asset)) + " is not registered (SHEARBALL_DATA_ASSET)");
    Node file = Header("shearball-asset");
    file.Add("type", Node::String(type->name));
    FieldWriter writer(*this, file_.With("asset " + type->name));
    file.Add("fields", writer.Write(asset));
    return file;
  }

  Node EncodeRef(ObjectId id, const Location& where) override {
    Object* target = Ref<Object>::FromId(id).Get();
    if (!target) return Node::Null();  // empty, or its target was destroyed
    SceneObject* object = dynamic_cast<SceneObject*>(target);
    Component* component = nullptr;
    if (!object) {
      component = dynamic_cast<Component*>(target);
      if (!component) where.Fail("refers to something that is neither a scene object nor a component");
      object = &component->GetSceneObject();
    }
    Node n = Node::Object(/*compact=*/true);
    if (const auto it = ids_.find(object); it != ids_.end() && !assetOnly_) {
      n.Add("object", IdNode(it->second));
    } else if (const std::string* path = library_.TemplatePathOf(*object)) {
      n.Add("template", Node::String(*path));
    } else {
      where.Fail("refers to object " + Quoted(ObjectPathOf(*object)) +
                 (assetOnly_ ? ", but a data asset can only refer to templates (and their root components)"
                             : ", which is not saved with this file (only its own objects, template roots and their "
                               "components can be referred to)"));
    }
    if (component) n.Add("component", ComponentSelector(*object, *component));
    return n;
  }

 private:
  static Node Header(std::string_view format) {
    Node file = Node::Object();
    file.Add("format", Node::String(std::string(format)));
    file.Add("version", Node::Int(1));
    return file;
  }

  // ---- planning: which remembered copies become placement rows ----------------------

  const TemplateInfo& Info(const std::string& path) {
    if (const auto it = infos_.find(path); it != infos_.end()) return *it->second;
    auto info = std::make_unique<TemplateInfo>();
    const SceneObject& root = library_.Template(path);
    info->root = &root;
    info->path = library_.TemplatePathOf(root);
    LivePreorder(root, info->objects);
    LocalRefs local(info->objects);
    for (const SceneObject* o : info->objects) {
      std::string p = o == &root ? std::string() : ObjectPathOf(*o).substr(ObjectPathOf(root).size() + 1);
      const Transform* found = p.empty() ? &root.GetTransform() : root.GetTransform().Find(p);
      info->addressable.push_back(found == &o->GetTransform());
      info->paths.push_back(std::move(p));
      std::vector<Node> perComponent;
      for (Component* c : LiveComponents(*o)) {
        FieldWriter w(
            local,
            Location(*info->path).With("object " + Quoted(ObjectPathOf(*o))).With("component " + c->Type().name));
        perComponent.push_back(w.Write(*c));
      }
      info->fields.push_back(std::move(perComponent));
    }
    return *infos_.emplace(path, std::move(info)).first->second;
  }

  void Plan(SceneObject& parent) {
    const std::vector<SceneObject*> children = LiveChildren(parent);
    size_t start = children.size();
    while (start > 0) {
      SceneObject& c = *children[start - 1];
      const std::string* path = library_.InstanceTemplateOf(c);
      if (!path || !SameShape(c, *Info(*path).root)) break;
      --start;
    }
    Run run{start, copies_.size(), copies_.size() + (children.size() - start)};
    for (size_t k = start; k < children.size(); ++k) {
      copyIndex_[children[k]] = copies_.size();
      copies_.push_back(PlacedCopy{children[k], &Info(*library_.InstanceTemplateOf(*children[k])), {}, true});
    }
    if (run.first < run.last) runs_[&parent] = run;
    for (size_t k = 0; k < start; ++k) Plan(*children[k]);
  }

  // The overrides that turn a fresh copy of the template into this one; none that can be
  // written → an ordinary object.
  void Diff(PlacedCopy& copy) {
    const TemplateInfo& info = *copy.info;
    std::vector<const SceneObject*> mine;
    LivePreorder(*copy.root, mine);
    LocalRefs local(mine);
    const Location at = file_.With("object " + Quoted(ObjectPathOf(*copy.root)));
    for (size_t k = 0; k < mine.size(); ++k) {
      const SceneObject& a = *info.objects[k];
      const SceneObject& b = *mine[k];
      const std::string prefix = k == 0 ? std::string() : info.paths[k] + "/";
      const size_t before = copy.overrides.size();
      auto property = [&](std::string_view name, Node value) {
        copy.overrides.push_back(Override{prefix + "@" + std::string(name), false, std::move(value), k, 0, {}});
      };
      if (!(a.GetName() == b.GetName())) property("name", TextNode(b.GetName().Str(), at));
      if (!(a.GetTag() == b.GetTag())) property("tag", TextNode(b.GetTag().Str(), at));
      if (a.GetLayer() != b.GetLayer()) property("layer", Node::Int(b.GetLayer()));
      if (a.ActiveSelf() != b.ActiveSelf()) property("active", Node::Bool(b.ActiveSelf()));
      const Transform& ta = a.GetTransform();
      const Transform& tb = b.GetTransform();
      if (k > 0) {
        // The root's placement is in the row's columns.
        if (ta.LocalPosition() != tb.LocalPosition()) property("position", Vec3(tb.LocalPosition(), at));
        if (ta.LocalRotation() != tb.LocalRotation()) property("rotation", Rotation(tb.LocalRotation(), at));
        if (ta.LocalScale() != tb.LocalScale()) property("scale", Vec3(tb.LocalScale(), at));
      }
      const std::vector<Component*> components = LiveComponents(b);
      for (size_t ci = 0; ci < components.size(); ++ci) {
        Component& c = *components[ci];
        FieldWriter w(local, at.With("component " + c.Type().name));
        const Node mineFields = w.Write(c);
        const Node& theirs = info.fields[k][ci];
        for (const auto& [name, value] : mineFields.members) {
          const Node* t = theirs.Find(name);
          if (t && *t == value) continue;
          if (HasLocal(value) || name.find_first_of("./") != std::string::npos) {
            copy.keep = false;  // a reference into the copy itself, or a name a key cannot carry
            return;
          }
          copy.overrides.push_back(Override{prefix + ComponentKey(b, c) + "." + name, true, {}, k, ci, name});
        }
      }
      if (k > 0 && copy.overrides.size() > before && !info.addressable[k]) {
        copy.keep = false;  // two siblings of one name: a path cannot tell them apart
        return;
      }
    }
  }

  static std::string ComponentKey(const SceneObject& o, const Component& c) {
    size_t nth = 0;
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
      const Component& other = o.ComponentAt(i);
      if (&other == &c) break;
      if (!other.IsDestroyed() && &other.Type() == &c.Type()) ++nth;
    }
    return nth == 0 ? c.Type().name : c.Type().name + "#" + std::to_string(nth);
  }

  // The copy that holds `object` (itself or an ancestor), or none.
  std::optional<size_t> CopyHolding(const SceneObject* object) const {
    for (const SceneObject* o = object; o;
         o = o->GetTransform().Parent() ? &o->GetTransform().Parent()->Owner() : nullptr) {
      if (const auto it = copyIndex_.find(o); it != copyIndex_.end()) return it->second;
    }
    return std::nullopt;
  }

  // Rows have no ids: a copy that something outside it refers to becomes an ordinary object.
  void DemoteReferencedCopies(const std::vector<SceneObject*>& roots) {
    if (copies_.empty()) return;
    for (SceneObject* r : roots) {
      r->ForEachInTree([&](SceneObject& o) {
        const std::optional<size_t> source = CopyHolding(&o);
        for (Component* c : LiveComponents(o)) {
          RefCollector refs;
          c->VisitFields(refs);
          for (ObjectId id : refs.ids) {
            Object* target = Ref<Object>::FromId(id).Get();
            if (!target) continue;
            const SceneObject* owner = dynamic_cast<SceneObject*>(target);
            if (!owner) {
              if (auto* tc = dynamic_cast<Component*>(target)) owner = &tc->GetSceneObject();
            }
            const std::optional<size_t> held = owner ? CopyHolding(owner) : std::nullopt;
            if (held && held != source) copies_[*held].keep = false;
          }
        }
      });
    }
  }

  // Rows are placed after the holder's own children: only a run of kept copies at the end
  // of the children keeps its place as rows; copies before a demoted one are objects too.
  void KeepTrailingRuns() {
    for (auto& [parent, run] : runs_) {
      size_t lastDemoted = run.first;
      for (size_t i = run.first; i < run.last; ++i)
        if (!copies_[i].keep) lastDemoted = i + 1;
      for (size_t i = run.first; i < lastDemoted; ++i) copies_[i].keep = false;
    }
  }

  bool IsRow(const SceneObject* o) const {
    const auto it = copyIndex_.find(o);
    return it != copyIndex_.end() && copies_[it->second].keep;
  }

  // ---- ids ---------------------------------------------------------------------------

  void CollectFull(SceneObject& o) {
    full_.push_back(&o);
    for (SceneObject* c : LiveChildren(o))
      if (!IsRow(c)) CollectFull(*c);
  }

  void AssignIds() {
    const ContentLibrary::State& st = library_.Internal();
    std::unordered_set<std::string> taken;
    std::vector<SceneObject*> fresh;
    for (SceneObject* o : full_) {
      const auto it = st.fileIds.find(Pack(o->Id()));
      if (it != st.fileIds.end() && taken.insert(it->second.Key()).second) {
        ids_[o] = it->second;
      } else {
        fresh.push_back(o);
      }
    }
    // New objects are named by their parent's id and their name ("Players/Rival 1"), made
    // unique with " (2)". Parents come first (pre-order), so theirs are known.
    std::unordered_map<std::string, int> nextSuffix;
    for (SceneObject* o : fresh) {
      std::string base = o->GetName().Str();
      if (Transform* parent = o->GetTransform().Parent()) {
        const FileId& pid = ids_.at(&parent->Owner());
        base = (pid.isNumber ? std::to_string(pid.number) : pid.text) + "/" + base;
      }
      FileId id;
      id.text = base;
      int& n = nextSuffix[base];
      while (!taken.insert(id.Key()).second) id.text = base + " (" + std::to_string(++n + 1) + ")";
      ids_[o] = id;
    }
    // Remembered, so saving again keeps them even when objects move.
    ContentLibrary::State& out = library_.Internal();
    for (SceneObject* o : fresh) out.fileIds[Pack(o->Id())] = ids_[o];
  }

  // ---- output ------------------------------------------------------------------------

  Node Vec3(const Vector3& v, const Location& at) {
    const float f[3] = {v.x, v.y, v.z};
    return FloatArray(f, 3, at);
  }

  Node Rotation(const Quaternion& q, const Location& at) {
    const Quaternion s = rotations_.Stable(q);
    const float f[4] = {s.x, s.y, s.z, s.w};
    return FloatArray(f, 4, at);
  }

  Node ComponentNode(Component& c, const Location& at) {
    Node n = Node::Object();
    n.Add("type", Node::String(c.Type().name));
    if (!c.IsEnabled()) n.Add("enabled", Node::Bool(false));
    FieldWriter writer(*this, at.With("component " + c.Type().name));
    Node fields = writer.Write(c);
    if (fields.members.empty()) {
      n.compact = true;
    } else {
      n.Add("fields", std::move(fields));
    }
    return n;
  }

  Node ObjectNode(SceneObject& o) {
    const Location at = file_.With("object " + Quoted(ObjectPathOf(o)));
    Node n = Node::Object();
    n.Add("id", IdNode(ids_.at(&o)));
    n.Add("name", TextNode(o.GetName().Str(), at));
    if (!(o.GetTag() == "Untagged")) n.Add("tag", TextNode(o.GetTag().Str(), at));
    if (o.GetLayer() != 0) n.Add("layer", Node::Int(o.GetLayer()));
    if (!o.ActiveSelf()) n.Add("active", Node::Bool(false));
    const Transform& t = o.GetTransform();
    if (t.LocalPosition() != vec::Zero) n.Add("position", Vec3(t.LocalPosition(), at.With("key 'position'")));
    if (t.LocalRotation() != IdentityRotation())
      n.Add("rotation", Rotation(t.LocalRotation(), at.With("key 'rotation'")));
    if (t.LocalScale() != vec::One) n.Add("scale", Vec3(t.LocalScale(), at.With("key 'scale'")));

    const std::vector<Component*> components = LiveComponents(o);
    if (!components.empty()) {
      Node& list = n.Add("components", Node::Array());
      for (Component* c : components) list.Push(ComponentNode(*c, at));
    }
    std::vector<SceneObject*> objects;
    std::vector<const PlacedCopy*> rows;
    for (SceneObject* c : LiveChildren(o)) {
      if (IsRow(c)) {
        rows.push_back(&copies_[copyIndex_.at(c)]);
      } else {
        objects.push_back(c);
      }
    }
    if (!objects.empty()) {
      Node& list = n.Add("children", Node::Array());
      for (SceneObject* c : objects) list.Push(ObjectNode(*c));
    }
    if (!rows.empty()) n.Add("placements", Tables(rows, at));
    return n;
  }

  // Consecutive rows of one template share a table; a long one (baked hair) is packed.
  Node Tables(const std::vector<const PlacedCopy*>& rows, const Location& at) {
    Node tables = Node::Array();
    for (size_t begin = 0; begin < rows.size();) {
      size_t end = begin + 1;
      while (end < rows.size() && rows[end]->info == rows[begin]->info) ++end;
      const TemplateInfo& info = *rows[begin]->info;
      const Location tableAt = at.With("placements[" + std::to_string(tables.items.size()) + "]");
      bool scaled = false;
      for (size_t i = begin; i < end; ++i)
        scaled = scaled || rows[i]->root->GetTransform().LocalScale() != info.root->GetTransform().LocalScale();
      const std::span<const PlacedCopy* const> run(rows.data() + begin, end - begin);
      std::optional<Node> packed;
      if (!scaled && run.size() >= kPackFrom) packed = PackedTable(info, run, tableAt);
      if (packed) {
        tables.Push(std::move(*packed));
        begin = end;
        continue;
      }
      Node table = Node::Object();
      table.Add("template", Node::String(*info.path));
      Node& columns = table.Add("columns", Node::Array(/*compact=*/true));
      columns.Push(Node::String("position"));
      columns.Push(Node::String("rotation"));
      if (scaled) columns.Push(Node::String("scale"));
      Node& list = table.Add("rows", Node::Array());
      list.items.reserve(end - begin);
      for (size_t i = begin; i < end; ++i)
        list.Push(RowNode(*rows[i], scaled, tableAt.With("rows[" + std::to_string(i - begin) + "]")));
      tables.Push(std::move(table));
      begin = end;
    }
    return tables;
  }

  // Rows as bytes (packed_rows.h); none when a placement has no packed form (far out, or a
  // rotation without a stable encoding): then the table is text.
  std::optional<Node> PackedTable(const TemplateInfo& info, std::span<const PlacedCopy* const> run, const Location& at) {
    std::vector<Vector3> positions;
    positions.reserve(run.size());
    for (const PlacedCopy* c : run) positions.push_back(c->root->GetTransform().LocalPosition());
    const std::optional<int64_t> bounds = PackedBounds(positions);
    if (!bounds) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(run.size() * kPackedRowBytes);
    for (size_t i = 0; i < run.size(); ++i)
      if (!AppendPackedRow(bytes, positions[i], run[i]->root->GetTransform().LocalRotation(), *bounds)) return std::nullopt;

    Node table = Node::Object();
    table.Add("template", Node::String(*info.path));
    Node& columns = table.Add("columns", Node::Array(/*compact=*/true));
    columns.Push(Node::String("position"));
    columns.Push(Node::String("rotation"));
    table.Add("count", Node::Int(static_cast<int64_t>(run.size())));
    table.Add("bounds", Node::Int(*bounds));
    Node& strings = table.Add("packed", Node::Array());
    constexpr size_t kStringBytes = kPackedRowsPerString * kPackedRowBytes;
    for (size_t first = 0; first < bytes.size(); first += kStringBytes)
      strings.Push(Node::String(Base64Encode(std::span(bytes).subspan(first, std::min(kStringBytes, bytes.size() - first)))));
    Node overrides = Node::Array();
    for (size_t i = 0; i < run.size(); ++i) {
      if (run[i]->overrides.empty()) continue;
      Node entry = Node::Array(/*compact=*/true);
      entry.Push(Node::Int(static_cast<int64_t>(i)));
      entry.Push(OverridesNode(*run[i], at.With("rows[" + std::to_string(i) + "]")));
      overrides.Push(std::move(entry));
    }
    if (!overrides.items.empty()) table.Add("overrides", std::move(overrides));
    return table;
  }

  Node RowNode(const PlacedCopy& copy, bool scaled, const Location& at) {
    const Transform& t = copy.root->GetTransform();
    const Vector3& p = t.LocalPosition();
    const Quaternion q = rotations_.Stable(t.LocalRotation());
    const Vector3& s = t.LocalScale();
    std::string text;
    const float values[10] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z};
    AppendRowNumbers(text, values, scaled ? 10 : 7, at);
    if (copy.overrides.empty()) return Node::String(std::move(text));

    Node row = Node::Array(/*compact=*/true);
    row.Push(Node::String(std::move(text)));
    row.Push(OverridesNode(copy, at));
    return row;
  }

  Node OverridesNode(const PlacedCopy& copy, const Location& at) {
    Node overrides = Node::Object();
    std::vector<const SceneObject*> mine;
    LivePreorder(*copy.root, mine);
    for (const Override& o : copy.overrides) {
      if (!o.isField) {
        overrides.Add(o.key, o.value);
        continue;
      }
      Component& c = *LiveComponents(*mine[o.object])[o.component];
      // Fields that are not overridden may point into the copy; rows never name those.
      RowRefs refs(*this, mine);
      FieldWriter writer(refs, at.With("override " + Quoted(o.key)));
      const Node fields = writer.Write(c);
      overrides.Add(o.key, *fields.Find(o.field));
    }
    return overrides;
  }

  // References of one placed copy: into the copy itself (only in fields a row leaves alone),
  // or to what the file can name.
  class RowRefs final : public RefEncoder {
   public:
    RowRefs(TreeWriter& writer, const std::vector<const SceneObject*>& copy) : writer_(writer), copy_(copy) {}
    Node EncodeRef(ObjectId id, const Location& where) override {
      Object* target = Ref<Object>::FromId(id).Get();
      const SceneObject* owner = dynamic_cast<SceneObject*>(target);
      if (auto* c = dynamic_cast<Component*>(target)) owner = &c->GetSceneObject();
      if (owner && std::find(copy_.begin(), copy_.end(), owner) != copy_.end()) return Node::Null();
      return writer_.EncodeRef(id, where);
    }

   private:
    TreeWriter& writer_;
    const std::vector<const SceneObject*>& copy_;
  };

  struct Run {
    size_t start;  // first child of the run
    size_t first;  // its copies: copies_[first, last)
    size_t last;
  };

  ContentLibrary& library_;
  Location file_;
  bool assetOnly_ = false;
  StableRotations rotations_;
  std::unordered_map<std::string, std::unique_ptr<TemplateInfo>> infos_;
  std::vector<PlacedCopy> copies_;
  std::unordered_map<const SceneObject*, size_t> copyIndex_;
  std::unordered_map<const SceneObject*, Run> runs_;
  std::vector<SceneObject*> full_;
  std::unordered_map<const SceneObject*, FileId> ids_;
};

}  // namespace
}  // namespace content_internal

// ---------------------------------------------------------------------------
// [SECTION] Public functions and file writing
// ---------------------------------------------------------------------------

using namespace content_internal;

std::string SaveScene(Scene& scene) {
  TreeWriter writer(ContentLibrary::Of(scene.GetRuntime()), "scene " + Quoted(scene.GetName()));
  return WriteJson(writer.WriteScene(scene));
}

std::string SaveTemplate(ContentLibrary& library, SceneObject& root) {
  const std::string* path = library.TemplatePathOf(root);
  TreeWriter writer(library, path ? *path : "template " + Quoted(root.GetName().Str()));
  return WriteJson(writer.WriteTemplate(root));
}

std::string SaveDataAsset(ContentLibrary& library, DataAsset& asset) {
  TreeWriter writer(library, asset.ContentPath().empty() ? std::string("data asset") : asset.ContentPath());
  return WriteJson(writer.WriteAsset(asset));
}

void WriteContentFile(ContentLibrary& library, std::string_view path, std::string_view text) {
  const std::string normalized = ContentLibrary::NormalizePath(path);
  const Location at(normalized);
  std::error_code ec;
  const fs::path root = fs::canonical(library.Root(), ec);
  if (ec) at.Fail("the content root " + Quoted(library.Root().string()) + " does not exist");
  // Folders on the way may be links: check where the file lands before making anything.
  const fs::path real = fs::weakly_canonical(root / normalized, ec);
  if (ec || !InsideRoot(root, real)) at.Fail("the path resolves outside the content root (through a symbolic link)");
  fs::create_directories(real.parent_path(), ec);
  if (ec) at.Fail("cannot make its folder (" + ec.message() + ")");
  // A temporary file of its own beside the target (made with O_EXCL: never an existing file
  // or a link someone left there), written whole and synced, then renamed over the target:
  // a crash or a full disk leaves the old file or the new one, never a part.
  std::string temporary = real.string() + ".saving-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) at.Fail("cannot make a temporary file beside it (" + std::string(std::strerror(errno)) + ")");
  std::string problem;
  for (size_t done = 0; done < text.size() && problem.empty();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) problem = n < 0 ? std::strerror(errno) : "nothing was written";
    else done += static_cast<size_t>(n);
  }
  if (problem.empty() && ::fchmod(fd, 0644) != 0) problem = std::strerror(errno);
  if (problem.empty() && ::fsync(fd) != 0) problem = std::strerror(errno);
  if (::close(fd) != 0 && problem.empty()) problem = std::strerror(errno);
  if (!problem.empty()) {
    ::unlink(temporary.c_str());
    at.Fail("writing failed (" + problem + ")");
  }
  if (::rename(temporary.c_str(), real.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temporary.c_str());
    at.Fail("cannot replace the file (" + why + ")");
  }
  // The rename itself lasts once the folder's entry is on disk.
  if (const int dir = ::open(real.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace platform
