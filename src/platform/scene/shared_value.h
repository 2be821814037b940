#pragma once
/// A value that the copies of an object share until one of them changes it, in one word.
///
/// A level holds 200,000 copies of one hair template, each with the template's effect
/// settings and materials: they keep one stored value and stay values (changing one
/// copy's never changes another's). `Edit` gives this holder a value of its own first
/// when others share it.
///
/// Like the pooled objects that hold them, a value and its holders belong to the thread
/// that made the value, so the count is a plain integer (a copy or release costs no
/// locked instruction). The one exception is a type's defaults (`Lasting`): shared by
/// every thread's runtimes, never counted, never changed and never freed.

#include <cstdint>
#include <utility>

namespace platform {

template <class T>
class SharedValue {
 public:
  SharedValue() : block_(new Block{1, T{}}) {}
  explicit SharedValue(T value) : block_(new Block{1, std::move(value)}) {}
  SharedValue(const SharedValue& o) : block_(o.block_) {
    if (block_->refs != kLasting) ++block_->refs;
  }
  SharedValue& operator=(const SharedValue& o) {
    SharedValue copy(o);
    std::swap(block_, copy.block_);
    return *this;
  }
  ~SharedValue() { Release(); }

  /// Defaults any thread may share: the holders copied from it never count or free the
  /// value, and an `Edit` of one copies it first. Keep the returned holder for the rest
  /// of the process (a function's static).
  static SharedValue Lasting(T value) { return SharedValue(new Block{kLasting, std::move(value)}); }

  const T& Get() const { return block_->value; }
  const T& operator*() const { return block_->value; }
  const T* operator->() const { return &block_->value; }

  /// This holder's own value, to change (copied first when another holder shares it).
  T& Edit() {
    if (IsShared()) Own(new Block{1, block_->value});
    return block_->value;
  }
  /// Replaces this holder's value, leaving the others' alone.
  void Set(T value) {
    if (IsShared()) {
      Own(new Block{1, std::move(value)});
    } else {
      block_->value = std::move(value);
    }
  }

  bool IsShared() const { return block_->refs != 1; }

 private:
  static constexpr uint32_t kLasting = 0;  // the count of a value that is never counted
  struct Block {
    uint32_t refs;
    T value;
  };
  explicit SharedValue(Block* block) : block_(block) {}
  void Own(Block* own) {
    Release();
    block_ = own;
  }
  void Release() {
    if (block_->refs != kLasting && --block_->refs == 0) delete block_;
  }

  Block* block_;  // never null
};

}  // namespace platform
