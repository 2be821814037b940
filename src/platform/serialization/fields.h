#pragma once
/// Field registration: the one description of a type's editor-set fields.
///
/// A component (or a plain record) lists its fields once in `VisitFields`:
///
///     void VisitFields(FieldVisitor& v) override {
///       v.Field("_speed", _speed);
///       v.Field("_target", _target);
///       VisitList(v, "_hairs", _hairs);
///     }
///
/// Loading, saving and template instantiation are visitors over that list, so adding a
/// component type never touches them. References are `Ref<T>` (objects, components, template
/// roots) and `AssetRef<T>` (shared data assets, data_asset.h); file formats are described
/// in docs/content-format.md. A visitor may read the fields (saving), write them
/// (loading) or rewrite references (instantiation).
///
/// An editor-set number that feeds arithmetic declares its range once, beside its field:
///
///     v.Field("_countScore", _countScore, platform::Range{0, 1000});
///     v.Field("_speed", _speed, platform::Range{0.0f, 100.0f});
///     v.Field("scenesLoadType", scenesLoadType, platform::Range{ScenesLoadType::Linear,
///                                                               ScenesLoadType::RandomAfterLinear});
///
/// Loading (and so `shearball-author check`) refuses a value outside it, naming the file,
/// object, component and field; saving refuses to write one. Values set in code are not
/// checked: the range is the contract of content, which comes from outside.

#include "platform/math/math.h"
#include "platform/scene/object.h"
#include "platform/scene/pool_vector.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace platform {

class DataAsset;
class FieldVisitor;
template <class T>
class AssetRef;

/// Type-erased view of a `Ref<T>` field: its id and a check that an object fits T.
struct RefField {
  ObjectId& id;
  bool (*accepts)(const Object*);
  const std::type_info& target;
};

/// Type-erased view of an `AssetRef<T>` field (data_asset.h): the path inside the content
/// root, the shared asset once bound, and a check that an asset fits T.
struct AssetField {
  std::string& path;
  std::shared_ptr<DataAsset>& asset;
  bool (*accepts)(const DataAsset*);
  const std::type_info& target;
};

/// One value of an enumeration and the name files may give it:
///
///     inline std::span<const platform::EnumName> EnumNamesOf(UpdatePriorityEnum) {
///       static constexpr platform::EnumName kNames[] = {
///           {"High", UpdatePriorityEnum::High}, {"Medium", UpdatePriorityEnum::Medium}, ...};
///       return kNames;
///     }
///
/// Declared beside the enumeration (found by argument-dependent lookup), `EnumNamesOf`
/// lets files write `"_priority": "Medium"` as well as `250`. Saving writes the number.
struct EnumName {
  std::string_view name;
  int32_t value;

  template <class E>
    requires std::is_enum_v<E>
  constexpr EnumName(std::string_view n, E v) : name(n), value(static_cast<int32_t>(v)) {}
};

/// Type-erased view of an enumeration field: its value as stored and the names of its type
/// (empty when the type lists none: files then give the number only).
struct EnumField {
  int32_t& value;
  std::span<const EnumName> names;
};

namespace detail {
template <class E>
std::span<const EnumName> EnumNamesFor() {
  if constexpr (requires { EnumNamesOf(E{}); }) {
    return EnumNamesOf(E{});
  } else {
    return {};
  }
}
}  // namespace detail

/// A bare path inside the content root (checked to exist when loaded, never opened by the
/// loader): for files the game reads itself. Typed, shared data assets use `AssetRef<T>`.
struct AssetPath {
  std::string path;
  friend bool operator==(const AssetPath&, const AssetPath&) = default;
};

/// The closed range [min, max] an editor-set number must lie in. NaN lies in no range.
template <class T>
struct Range {
  T min;
  T max;
  constexpr bool Contains(T value) const { return value >= min && value <= max; }
};
// Spelled out for compilers without C++20's deduction for aggregates (clang before 17,
// which the browser build uses): `Range{1.0f, 179.0f}` is a Range<float> everywhere.
template <class T>
Range(T, T) -> Range<T>;

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  virtual void Field(std::string_view name, bool& value) = 0;
  virtual void Field(std::string_view name, int32_t& value) = 0;
  virtual void Field(std::string_view name, float& value) = 0;
  virtual void Field(std::string_view name, std::string& value) = 0;
  virtual void Field(std::string_view name, Vector2& value) = 0;
  virtual void Field(std::string_view name, Vector3& value) = 0;
  virtual void Field(std::string_view name, Quaternion& value) = 0;
  virtual void Field(std::string_view name, Color& value) = 0;
  virtual void Field(std::string_view name, RefField value) = 0;
  virtual void Field(std::string_view name, AssetPath& value) = 0;
  virtual void Field(std::string_view name, AssetField value) = 0;

  /// Numbers with a declared range (see the top of this file). Visitors that do not check
  /// ranges see the plain field.
  virtual void Field(std::string_view name, int32_t& value, Range<int32_t> /*range*/) { Field(name, value); }
  virtual void Field(std::string_view name, float& value, Range<float> /*range*/) { Field(name, value); }
  /// Vectors: every coordinate lies in the range.
  virtual void Field(std::string_view name, Vector2& value, Range<float> /*range*/) { Field(name, value); }
  virtual void Field(std::string_view name, Vector3& value, Range<float> /*range*/) { Field(name, value); }

  /// An enumeration. By default it is the integer it is stored as; the file reader also
  /// takes one of `value.names`.
  virtual void Field(std::string_view name, EnumField value) { Field(name, value.value); }

  /// A list: the visitor reads or sets `count`; returns false to skip the elements.
  virtual bool BeginList(std::string_view name, size_t& count) = 0;
  virtual void EndList() = 0;
  /// A nested record (a plain class with its own `VisitFields`).
  virtual bool BeginRecord(std::string_view name) = 0;
  virtual void EndRecord() = 0;

  template <class T>
  void Field(std::string_view name, Ref<T>& ref) {
    Field(name, RefField{RefIdOf(ref), [](const Object* o) { return Accepts<T>(o); }, typeid(T)});
  }

  template <class T>
  void Field(std::string_view name, AssetRef<T>& ref) {
    Field(name, ref.AsField());
  }

  /// Interned names are stored as strings.
  void Field(std::string_view name, Name& value) {
    std::string text = value.Str();
    Field(name, text);
    if (!(value == text)) value = Name(text);
  }

  /// Enumerations are stored as 32-bit integers; files may name the values (`EnumName`).
  template <class E>
    requires std::is_enum_v<E>
  void Field(std::string_view name, E& value) {
    int32_t raw = static_cast<int32_t>(value);
    Field(name, EnumField{raw, detail::EnumNamesFor<E>()});
    value = static_cast<E>(raw);
  }

  /// Enumerations with their first and last value: a number between that names no value
  /// is the caller's to handle (most enumerations have no gaps).
  template <class E>
    requires std::is_enum_v<E>
  void Field(std::string_view name, E& value, Range<E> range) {
    int32_t raw = static_cast<int32_t>(value);
    Field(name, raw, Range<int32_t>{static_cast<int32_t>(range.min), static_cast<int32_t>(range.max)});
    value = static_cast<E>(raw);
  }

 private:
  template <class T>
  static ObjectId& RefIdOf(Ref<T>& ref) {
    static_assert(sizeof(Ref<T>) == sizeof(ObjectId));
    return *reinterpret_cast<ObjectId*>(&ref);
  }
  template <class T>
  static bool Accepts(const Object* o) {
    if constexpr (std::is_base_of_v<Object, T>) {
      return dynamic_cast<const T*>(o) != nullptr;
    } else {
      return dynamic_cast<const T*>(o) != nullptr;
    }
  }
};

template <class T>
concept VisitableRecord = requires(T& t, FieldVisitor& v) { t.VisitFields(v); };

/// Visits one element of a list (elements have no name of their own).
template <class T>
void VisitElement(FieldVisitor& v, T& element) {
  if constexpr (VisitableRecord<T>) {
    if (v.BeginRecord("")) {
      element.VisitFields(v);
      v.EndRecord();
    }
  } else {
    v.Field("", element);
  }
}

/// A list field: a vector of values, references or records.
template <class T>
void VisitList(FieldVisitor& v, std::string_view name, std::vector<T>& list) {
  size_t count = list.size();
  if (!v.BeginList(name, count)) return;
  if (count != list.size()) list.resize(count);
  for (T& element : list) VisitElement(v, element);
  v.EndList();
}

/// The same for a list kept in pool storage (lists that exist once per hair unit).
template <class T>
void VisitList(FieldVisitor& v, std::string_view name, PoolVector<T>& list) {
  size_t count = list.size();
  if (!v.BeginList(name, count)) return;
  if (count != list.size()) list.resize(count);
  for (T& element : list) VisitElement(v, element);
  v.EndList();
}

/// A list of numbers, each in `range`.
template <class T, class R>
void VisitList(FieldVisitor& v, std::string_view name, std::vector<T>& list, Range<R> range) {
  size_t count = list.size();
  if (!v.BeginList(name, count)) return;
  if (count != list.size()) list.resize(count);
  for (T& element : list) v.Field("", element, range);
  v.EndList();
}

/// A nested record field.
template <VisitableRecord T>
void VisitRecord(FieldVisitor& v, std::string_view name, T& record) {
  if (v.BeginRecord(name)) {
    record.VisitFields(v);
    v.EndRecord();
  }
}

}  // namespace platform
