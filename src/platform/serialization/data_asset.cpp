/*
 * Keeps one process-wide table of data asset types, indexed by C++ type for registration and by
 * dotted name for lookups. Registering a type twice returns the first entry. Both maps are touched
 * only under the registry's mutex. Entries sit on the heap and are not removed by any function
 * here, so the references and pointers handed out outlive the lock.
 */
#include "platform/serialization/data_asset.h"

#include <map>
#include <mutex>

#include "platform/scene/component.h"

namespace platform {

DataAsset::~DataAsset() = default;

void DataAsset::VisitFields(FieldVisitor&) {}

namespace {
struct AssetTypeRegistry {
  std::mutex mutex;
  std::map<std::type_index, std::unique_ptr<DataAssetType>> byType;
  std::map<std::string, const DataAssetType*, std::less<>> byName;
};
// The function-local static is built on first call, so registrations made by static initialisers
// in other .cpp files work in whatever order they run.
AssetTypeRegistry& Registry() {
  static AssetTypeRegistry registry;
  return registry;
}
}  // namespace

namespace detail {
const DataAssetType& RegisterDataAssetType(const std::type_info& type, DataAsset* (*create)()) {
  AssetTypeRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byType.find(type);
  if (it != r.byType.end()) return *it->second;
  auto entry = std::make_unique<DataAssetType>(DataAssetType{DottedTypeName(type), std::type_index(type), create});
  const DataAssetType& ref = *entry;
  r.byName[ref.name] = &ref;
  r.byType.emplace(type, std::move(entry));
  return ref;
}
}  // namespace detail

const DataAssetType* FindDataAssetType(std::string_view name) {
  AssetTypeRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

std::vector<const DataAssetType*> RegisteredDataAssetTypes() {
  AssetTypeRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  std::vector<const DataAssetType*> out;
  for (const auto& [name, type] : r.byName) out.push_back(type);
  return out;
}

}  // namespace platform
