#pragma once
/// Gifts: items the player earns by winning levels, in a fixed queue.
///
/// Only the first gift not yet received gathers progress: a whole number of percent, per
/// gift in the stored settings (gift name + "ReceiveProgress", not capped at 100), with the
/// received flag beside it (gift name + "IsReceived"). Each won level adds the gift's own
/// step, a rewarded video may add a boost. At 100 or more the gift is received: its shop
/// item goes on sale, marked new, and a gift of the kind `UnlockToUse` also gives the item
/// (through the scene's `Shop` and `Inventory`). Nothing takes a gift back; the queue then
/// moves on to the next one by itself. Main thread only.

#include "core/prefs_property.h"
#include "core/singleton.h"
#include "economy/inventory.h"
#include "platform/serialization/data_asset.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Templates::ItemSystems::GiftSystem {

/// What receiving a gift does. Stored as a 32-bit integer in files.
enum class UnlockType : int32_t {
  UnlockToShop = 0,  ///< the item goes on sale
  UnlockToUse = 1,   ///< the item goes on sale and is owned
};

/// One gift, in a file of its own. `IncreaseValue` and `BoostValue` are checked (0..100)
/// when the queue is built.
struct GiftItemData : platform::DataAsset {
  /// The item the gift unlocks; its name is the gift's name, its icon the gift's picture.
  platform::AssetRef<InventorySystem::InventoryItemData> InventoryData;
  GiftSystem::UnlockType UnlockType = GiftSystem::UnlockType::UnlockToShop;
  /// Progress added per won level.
  int32_t IncreaseValue = 25;
  /// Whether a rewarded video may add `BoostValue`.
  bool CanBeBoosted = false;
  int32_t BoostValue = 0;

  void VisitFields(platform::FieldVisitor& v) override;
};

/// The run-time face of one gift, made by the queue.
class GiftItem {
 public:
  enum class GiftStatus : int32_t {
    UnlockedToUse = 0,              ///< received; the item is owned
    UnlockedToShop = 1,             ///< received; the item is on sale
    UnlockedToShopForOneVideo = 2,  ///< received; on sale for exactly one video
    LockedCanBeBoosted = 3,         ///< not received; a boost is allowed
    LockedCanNotBeBoosted = 4,      ///< not received; no boost
  };

  /// Binds the gift to its data and its two keys; reads and writes nothing.
  explicit GiftItem(std::shared_ptr<const GiftItemData> giftData);

  const std::string& Name() const { return _giftData->InventoryData->Name; }
  const platform::AssetPath& Icon() const { return _giftData->InventoryData->Icon; }
  GiftSystem::UnlockType UnlockType() const { return _giftData->UnlockType; }
  int32_t IncreaseValue() const { return _giftData->IncreaseValue; }
  bool CanBeBoosted() const { return _giftData->CanBeBoosted; }
  int32_t BoostValue() const { return _giftData->BoostValue; }
  /// The stored progress, percent.
  int32_t ReceiveProgress() const;
  bool IsReceived() const;

  /// Adds the gift's step, then receives it at 100 or more (again, when it already was:
  /// the flag is stored again and the item is marked new again). A sum beyond the 32-bit
  /// range is refused with `std::out_of_range` and nothing is stored.
  void IncreaseProgress();
  void IncreaseProgress(int32_t value);
  /// Adds `BoostValue`, then receives as above.
  void BoostProgress();
  /// By the table of the gift screen: received → UnlockedToUse / UnlockedToShopForOneVideo /
  /// UnlockedToShop by kind and price; not received → LockedCanBeBoosted or
  /// LockedCanNotBeBoosted. Throws `std::invalid_argument` ("Not specified type.") for a
  /// received gift of a kind outside the enumeration.
  GiftStatus CurrentStatus() const;

 private:
  void TryReceive();
  bool IsReceiveProgressReached() const { return ReceiveProgress() >= 100; }

  std::shared_ptr<const GiftItemData> _giftData;
  PrefsProperty<int32_t> _receiveProgress;
  PrefsProperty<bool> _isReceived;
};

class GiftsQueue : public Singleton<GiftsQueue> {
 public:
  GiftsQueue() = default;
  /// A copy keeps the editor-set queue and builds its own gifts.
  GiftsQueue(const GiftsQueue& other) : Singleton(other), _receivingQueue(other._receivingQueue) {}

  /// Editor-set: the gifts in the order they are earned; a gift stands once.
  std::vector<platform::AssetRef<GiftItemData>> _receivingQueue;

  /// The first gift, in queue order, that is not received. Throws
  /// `NoMatchingElementError` when every gift is received (ask `IsAllReceived` first).
  GiftItem& Next();
  /// True when every gift is received (also for an empty queue).
  bool IsAllReceived();

  void VisitFields(platform::FieldVisitor& v) override;

 private:
  std::vector<GiftItem>& Items();
  void InitializeItems();

  std::optional<std::vector<GiftItem>> _items;
};

}  // namespace Templates::ItemSystems::GiftSystem
