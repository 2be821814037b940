/*
 * Tracks how far each gift has come and unlocks its item in the shop or the inventory once the
 * goal is reached. A `GiftItem` pairs constant gift data with two stored values, its progress and
 * a received flag, and `CurrentStatus` derives the status anew on each call. `GiftsQueue` checks
 * the data and builds its gifts on first use, then hands out the first one not yet received. Call
 * `IsAllReceived` before `Next`, which throws when none is left.
 */
#include "economy/gifts.h"

#include "economy/shop.h"

#include <fmt/format.h>

#include <limits>
#include <stdexcept>

namespace Templates::ItemSystems::GiftSystem {

SHEARBALL_DATA_ASSET(Templates::ItemSystems::GiftSystem::GiftItemData)
SHEARBALL_COMPONENT(Templates::ItemSystems::GiftSystem::GiftsQueue)

void GiftItemData::VisitFields(platform::FieldVisitor& v) {
  v.Field("InventoryData", InventoryData);
  v.Field("UnlockType", UnlockType);
  v.Field("IncreaseValue", IncreaseValue);
  v.Field("CanBeBoosted", CanBeBoosted);
  v.Field("BoostValue", BoostValue);
}

// Both stored values are keyed by name: a gift named `Hat` uses `HatReceiveProgress` and
// `HatIsReceived`, so a renamed item no longer finds its old progress. `Name()` is called while
// the members are initialized, so `_giftData` has to be declared before the other two.
GiftItem::GiftItem(std::shared_ptr<const GiftItemData> giftData)
    : _giftData(std::move(giftData)), _receiveProgress(Name() + "ReceiveProgress", 0), _isReceived(Name() + "IsReceived", false) {}

int32_t GiftItem::ReceiveProgress() const { return _receiveProgress.Value(); }

bool GiftItem::IsReceived() const { return _isReceived.Value(); }

void GiftItem::IncreaseProgress() { IncreaseProgress(IncreaseValue()); }

void GiftItem::IncreaseProgress(int32_t value) {
  // Added in 64 bits so that the sum itself cannot overflow: 2147483640 + 20 is seen as too large
  // and throws before anything is stored.
  const int64_t sum = static_cast<int64_t>(ReceiveProgress()) + value;
  if (sum > std::numeric_limits<int32_t>::max() || sum < std::numeric_limits<int32_t>::min())
    throw std::out_of_range(fmt::format("Gift '{}': adding {} to its progress of {} leaves the 32-bit range; nothing "
                                        "was changed",
                                        Name(), value, ReceiveProgress()));
  // Stored before the unlocking, so an exception from the shop or the inventory leaves the new
  // progress in place.
  _receiveProgress.SetValue(static_cast<int32_t>(sum));
  TryReceive();
}

void GiftItem::BoostProgress() { IncreaseProgress(BoostValue()); }

void GiftItem::TryReceive() {
  if (!IsReceiveProgressReached()) return;
  // Set before the lookups below: if one of them throws, the gift still counts as received and the
  // queue moves past it.
  _isReceived.SetValue(true);
  switch (UnlockType()) {
    case GiftSystem::UnlockType::UnlockToUse:
      ShopSystem::Shop::Instance().GetItem(Name()).UnlockToShop();
      InventorySystem::Inventory::Instance().GetItem(Name()).UnlockToUse();
      break;
    case GiftSystem::UnlockType::UnlockToShop:
      ShopSystem::Shop::Instance().GetItem(Name()).UnlockToShop();
      break;
  }
}

GiftItem::GiftStatus GiftItem::CurrentStatus() const {
  // The shop is asked for the price only when a received gift unlocks to the shop; a locked gift's
  // status depends on `CanBeBoosted` alone.
  if (IsReceived()) {
    if (UnlockType() == GiftSystem::UnlockType::UnlockToUse) return GiftStatus::UnlockedToUse;
    if (UnlockType() == GiftSystem::UnlockType::UnlockToShop)
      return ShopSystem::Shop::Instance().GetItem(Name()).IsPriceEqualsOneVideo() ? GiftStatus::UnlockedToShopForOneVideo
                                                                                  : GiftStatus::UnlockedToShop;
    throw std::invalid_argument("Not specified type.");
  }
  return CanBeBoosted() ? GiftStatus::LockedCanBeBoosted : GiftStatus::LockedCanNotBeBoosted;
}

// ---- the queue ------------------------------------------------------------------------------

GiftItem& GiftsQueue::Next() {
  // List order decides which gift comes next. The reference points into `_items`, so it holds only
  // while the queue lives and that vector is not changed.
  for (GiftItem& gift : Items())
    if (!gift.IsReceived()) return gift;
  throw NoMatchingElementError(
      fmt::format("The gifts queue on '{}' has no gift left to receive", GetSceneObject().GetName().View()));
}

bool GiftsQueue::IsAllReceived() {
  for (const GiftItem& gift : Items())
    if (!gift.IsReceived()) return false;
  // An empty queue also counts as fully received.
  return true;
}

std::vector<GiftItem>& GiftsQueue::Items() {
  if (!_items) InitializeItems();
  return *_items;
}

void GiftsQueue::InitializeItems() {
  // Filled locally and moved into `_items` only at the end, so a data error leaves the queue
  // unbuilt and the next call checks the data again.
  std::vector<GiftItem> items;
  TextMap<std::string> where;
  const std::string owner = GetSceneObject().GetName().Str();
  for (size_t i = 0; i < _receivingQueue.size(); ++i) {
    std::shared_ptr<GiftItemData> data = _receivingQueue[i].Shared();
    if (!data) throw ItemDataError(fmt::format("The gifts queue on '{}': _receivingQueue[{}] names no gift", owner, i));
    if (!data->InventoryData)
      throw ItemDataError(fmt::format("{}: InventoryData names no inventory item", data->ContentPath()));
    // Both bounds are allowed: 0 and 100 pass, -1 and 101 throw.
    for (auto [field, value] : {std::pair{"IncreaseValue", data->IncreaseValue}, std::pair{"BoostValue", data->BoostValue}})
      if (value < 0 || value > 100)
        throw ItemDataError(fmt::format("{}: {} must be 0..100 (percent), found {}", data->ContentPath(), field, value));
    // Two gifts of one item would share their stored progress and flag.
    if (auto [at, added] = where.emplace(data->InventoryData->Name, data->ContentPath()); !added)
      throw ItemDataError(fmt::format("The gifts queue on '{}': the item '{}' is the gift of both {} and {}", owner,
                                      data->InventoryData->Name, at->second, data->ContentPath()));
    items.emplace_back(data);
  }
  _items = std::move(items);
}

void GiftsQueue::VisitFields(platform::FieldVisitor& v) { platform::VisitList(v, "_receivingQueue", _receivingQueue); }

}  // namespace Templates::ItemSystems::GiftSystem
