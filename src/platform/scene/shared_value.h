#pragma once
/// A value that the copies of an object share until one of them changes it, in one word.
///
/// A level holds 200,000 copies of one hair template, each with the template's effect
/// settings and materials: they keep one stored value and stay values (changing one
/// copy's never changes another's). `Edit` gives this holder a value of its own first
/// when others share it. The count is atomic: a type's defaults are shared by the
/// runtimes of every thread; the value itself is read and changed only by the thread
/// that owns the holder.

#include <atomic>
#include <cstdint>
#include <utility>

namespace platform {

template <class T>
class SharedValue {
 public:
  SharedValue() : block_(new Block{}) {}
  explicit SharedValue(T value) : block_(new Block{{1}, std::move(value)}) {}
  SharedValue(const SharedValue& o) : block_(o.block_) { block_->refs.fetch_add(1, std::memory_order_relaxed); }
  SharedValue& operator=(const SharedValue& o) {
    SharedValue copy(o);
    std::swap(block_, copy.block_);
    return *this;
  }
  ~SharedValue() { Release(); }

  const T& Get() const { return block_->value; }
  const T& operator*() const { return block_->value; }
  const T* operator->() const { return &block_->value; }

  /// This holder's own value, to change (copied first when another holder shares it).
  T& Edit() {
    if (IsShared()) {
      Block* own = new Block{{1}, block_->value};
      Release();
      block_ = own;
    }
    return block_->value;
  }
  /// Replaces this holder's value, leaving the others' alone.
  void Set(T value) {
    if (IsShared()) {
      Block* own = new Block{{1}, std::move(value)};
      Release();
      block_ = own;
    } else {
      block_->value = std::move(value);
    }
  }

  bool IsShared() const { return block_->refs.load(std::memory_order_acquire) != 1; }
  /// The same stored value (not merely an equal one).
  bool SharesWith(const SharedValue& o) const { return block_ == o.block_; }

 private:
  struct Block {
    std::atomic<uint32_t> refs{1};
    T value{};
  };
  void Release() {
    if (block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
  }

  Block* block_;  // never null
};

}  // namespace platform
