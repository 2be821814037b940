#pragma once
/// Data assets: typed records kept in their own content files (a levels queue, shop
/// offers, gift tables) and shared by every field that names the same file.
///
/// A data asset type derives from `DataAsset`, lists its fields in `VisitFields` exactly like
/// a component, and is registered once by name in its .cpp:
///
///     struct LevelsQueue : platform::DataAsset {
///       std::vector<LevelEntry> levels;
///       void VisitFields(platform::FieldVisitor& v) override { platform::VisitList(v, "levels", levels); }
///     };
///     SHEARBALL_DATA_ASSET(Templates::LevelManagement::LevelsQueue)
///
/// Components hold `AssetRef<LevelsQueue>`; the content loader binds it to the one shared
/// instance of the file (docs/content-format.md). Assets are owned jointly by the
/// `ContentLibrary` that loaded them and by every `AssetRef` bound to them, so a reference
/// never dangles, even after the library is gone.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/scene/object.h"
#include "platform/serialization/fields.h"

namespace platform {

class DataAsset;
class ContentLibrary;

/// What the loader knows of a data asset type: its registered name and how to make one.
struct DataAssetType {
  std::string name;  ///< full name with dots, e.g. "Templates.LevelManagement.LevelsQueue"
  std::type_index type;
  DataAsset* (*create)();
};

class DataAsset {
 public:
  virtual ~DataAsset();

  /// The editor-set fields (see fields.h). Default: none.
  virtual void VisitFields(FieldVisitor& visitor);

  /// Path inside the content root the asset was loaded from; empty for one made in code.
  const std::string& ContentPath() const { return contentPath_; }
  /// The registered type; null for an asset made in code of a type never registered.
  const DataAssetType* Type() const { return type_; }

 protected:
  DataAsset() = default;
  DataAsset(const DataAsset&) = default;
  DataAsset& operator=(const DataAsset&) = default;

 private:
  friend class ContentLibrary;
  std::string contentPath_;
  const DataAssetType* type_ = nullptr;
};

namespace detail {
const DataAssetType& RegisterDataAssetType(const std::type_info& type, DataAsset* (*create)());
}  // namespace detail

/// The registration of T (made on first use).
template <class T>
const DataAssetType& DataAssetTypeOf() {
  static_assert(std::is_base_of_v<DataAsset, T>, "a data asset type derives from platform::DataAsset");
  static const DataAssetType& type = []() -> const DataAssetType& {
    DataAsset* (*create)() = nullptr;
    if constexpr (std::is_default_constructible_v<T>) create = []() -> DataAsset* { return new T(); };
    return detail::RegisterDataAssetType(typeid(T), create);
  }();
  return type;
}

/// The registered data asset type called `name`; null when none is.
const DataAssetType* FindDataAssetType(std::string_view name);
/// Every registered data asset type, by name (tools and tests).
std::vector<const DataAssetType*> RegisteredDataAssetTypes();

/// Registers T by name at start-up so asset files can name it. One per type, in its .cpp.
#define SHEARBALL_DATA_ASSET(T)                                                                                       \
  namespace {                                                                                                         \
  [[maybe_unused]] const ::platform::DataAssetType& SHEARBALL_ASSET_CAT(kDataAssetType_,                              \
                                                                        __LINE__) = ::platform::DataAssetTypeOf<T>(); \
  }
#define SHEARBALL_ASSET_CAT_INNER(a, b) a##b
#define SHEARBALL_ASSET_CAT(a, b) SHEARBALL_ASSET_CAT_INNER(a, b)

/// A field that names a data asset of type T (or derived) by its content path. Copies share
/// the asset. Empty until loaded or bound in code.
template <class T>
class AssetRef {
 public:
  AssetRef() = default;
  /// Binds an asset made in code, or one taken from a `ContentLibrary`.
  explicit AssetRef(std::shared_ptr<T> asset)
      : path_(asset ? asset->ContentPath() : std::string()), asset_(std::move(asset)) {}

  /// The asset, or null when none is bound.
  T* Get() const { return static_cast<T*>(asset_.get()); }
  /// The asset; throws `MissingReferenceError` when none is bound.
  T* operator->() const {
    if (!asset_) throw MissingReferenceError("The data asset reference is empty; check the field that holds it.");
    return Get();
  }
  T& operator*() const { return *operator->(); }
  bool IsValid() const { return asset_ != nullptr; }
  explicit operator bool() const { return IsValid(); }

  /// The content path the field names (empty when none).
  const std::string& Path() const { return path_; }
  std::shared_ptr<T> Shared() const { return std::static_pointer_cast<T>(asset_); }

  /// Type-erased view for field visitors (serialization only).
  AssetField AsField() {
    return AssetField{path_, asset_, [](const DataAsset* a) { return dynamic_cast<const T*>(a) != nullptr; },
                      typeid(T)};
  }

  friend bool operator==(const AssetRef& a, const AssetRef& b) { return a.asset_ == b.asset_ && a.path_ == b.path_; }

 private:
  std::string path_;
  std::shared_ptr<DataAsset> asset_;
};

}  // namespace platform
