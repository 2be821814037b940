#pragma once
/// Callbacks and multicast callback fields.
///
/// `Delegate<Args...>` is one callable. Bound to a scene object or component it holds only
/// a `Ref` to it, so a handler whose owner was destroyed is skipped instead of calling
/// into freed memory. Two delegates are equal when they call the same method on the same
/// target (`Bind<&T::Method>(target)`), or when one is a copy of the other.
///
/// `Event<Args...>` is a public multicast field: handlers run in the order added. Its
/// handler list is immutable while it runs: a handler added or removed during `Invoke`
/// takes effect from the next `Invoke`, and nothing is skipped or called twice.

#include "platform/scene/object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

namespace detail {
// A free callable kept on the heap and shared by the copies of a delegate. The count is
// not atomic: delegates belong to the main thread like the objects they call.
struct CallableBox {
  uint32_t refs = 1;
  void (*destroy)(CallableBox*) = nullptr;
};
template <class F>
struct CallableOf final : CallableBox {
  explicit CallableOf(F&& fn) : f(std::move(fn)) {
    destroy = [](CallableBox* b) { delete static_cast<CallableOf*>(b); };
  }
  explicit CallableOf(const F& fn) : f(fn) {
    destroy = [](CallableBox* b) { delete static_cast<CallableOf*>(b); };
  }
  F f;
};
}  // namespace detail

template <class... Args>
class Delegate {
 public:
  Delegate() = default;
  Delegate(const Delegate& o) : thunk_(o.thunk_), target_(o.target_), targetIndex_(o.targetIndex_), bits_(o.bits_) {
    if (HasBox()) ++box_->refs;
  }
  Delegate(Delegate&& o) noexcept
      : thunk_(std::exchange(o.thunk_, nullptr)), target_(o.target_), targetIndex_(o.targetIndex_),
        bits_(std::exchange(o.bits_, 0)) {}
  Delegate& operator=(Delegate o) noexcept {
    std::swap(thunk_, o.thunk_);
    std::swap(target_, o.target_);
    std::swap(targetIndex_, o.targetIndex_);
    std::swap(bits_, o.bits_);
    return *this;
  }
  ~Delegate() {
    if (HasBox() && --box_->refs == 0) box_->destroy(box_);
  }

  /// A free callable (lambda, function). Equal only to its own copies.
  template <class F>
    requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, Delegate>)
  Delegate(F&& f) {
    using Fn = std::decay_t<F>;
    box_ = new detail::CallableOf<Fn>(std::forward<F>(f));
    bits_ = kBoxBit;
    thunk_ = [](const Delegate& d, Args... args) {
      static_cast<detail::CallableOf<Fn>*>(d.box_)->f(std::forward<Args>(args)...);
    };
  }

  /// Calls `Method` on `target`; skipped once an Object target is gone. Holds no heap
  /// memory: many objects can bind handlers cheaply.
  template <auto Method, class T>
  static Delegate Bind(T* target) {
    Delegate d;
    d.target_ = static_cast<void*>(target);
    d.thunk_ = [](const Delegate& self, Args... args) {
      (static_cast<T*>(self.target_)->*Method)(std::forward<Args>(args)...);
    };
    d.BindTarget(target);
    return d;
  }

  /// Calls `f` while `target` lives; skipped once an Object target is gone.
  template <class T, class F>
  static Delegate Bind(T* target, F&& f) {
    Delegate d(std::forward<F>(f));
    d.BindTarget(target);
    return d;
  }

  /// False when it is empty or bound to an Object that is gone.
  bool IsAlive() const {
    if (!thunk_) return false;
    const ObjectId id{targetIndex_, bits_ & kGenerationMask};
    return id.IsNull() || detail::Resolve(id) != nullptr;
  }
  bool Empty() const { return thunk_ == nullptr; }
  explicit operator bool() const { return thunk_ != nullptr; }

  /// Calls the target unless it is gone.
  void operator()(Args... args) const {
    if (IsAlive()) thunk_(*this, std::forward<Args>(args)...);
  }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    if (a.HasBox() || b.HasBox()) return a.HasBox() && b.HasBox() && a.box_ == b.box_;
    return a.thunk_ == b.thunk_ && a.target_ == b.target_ && a.thunk_ != nullptr;
  }

 private:
  using Thunk = void (*)(const Delegate&, Args...);
  // Generations of the object table use 31 bits; the top one says the word below holds a
  // free callable's box (a delegate either calls a method on `target_` or owns a box).
  static constexpr uint32_t kBoxBit = 0x80000000u;
  static constexpr uint32_t kGenerationMask = 0x7fffffffu;

  bool HasBox() const { return (bits_ & kBoxBit) != 0; }

  template <class T>
  void BindTarget(T* target) {
    if constexpr (std::is_base_of_v<Object, T>) {
      if (target) {
        targetIndex_ = target->Id().index;
        bits_ = (bits_ & kBoxBit) | (target->Id().generation & kGenerationMask);
      }
    }
  }

  Thunk thunk_ = nullptr;
  union {
    void* target_ = nullptr;     // the bound method's object
    detail::CallableBox* box_;   // a free callable, shared by copies (its identity)
  };
  // Liveness of an Object target: its id, with the box bit in the generation's top bit.
  uint32_t targetIndex_ = 0;
  uint32_t bits_ = 0;
};
static_assert(sizeof(Delegate<>) == 2 * sizeof(void*) + 8, "an event keeps three handlers inline; every unit has one");

template <class... Args>
class Event {
 public:
  using Handler = Delegate<Args...>;

  Event() = default;
  /// An event that starts with one handler (for example a logging default).
  explicit Event(Handler first) { Add(std::move(first)); }
  Event(const Event& o) : count_(o.count_) {
    for (size_t i = 0; i < kInline; ++i) inline_[i] = o.inline_[i];
    if (o.spill_) spill_ = std::make_unique<std::vector<Handler>>(*o.spill_);
  }
  Event(Event&& o) noexcept : spill_(std::move(o.spill_)), count_(std::exchange(o.count_, 0)) {
    for (size_t i = 0; i < kInline; ++i) inline_[i] = std::move(o.inline_[i]);
  }
  Event& operator=(const Event& o) {
    if (this != &o) *this = Event(o);
    return *this;
  }
  Event& operator=(Event&& o) noexcept {
    if (this == &o) return *this;
    for (size_t i = 0; i < kInline; ++i) inline_[i] = std::move(o.inline_[i]);
    spill_ = std::move(o.spill_);
    count_ = std::exchange(o.count_, 0);
    return *this;
  }

  void Add(Handler handler) {
    if (count_ < kInline) {
      inline_[count_] = std::move(handler);
    } else {
      if (!spill_) spill_ = std::make_unique<std::vector<Handler>>();
      spill_->push_back(std::move(handler));
    }
    ++count_;
  }

  /// Removes the last handler equal to `handler`; nothing happens when there is none.
  void Remove(const Handler& handler) {
    for (size_t i = count_; i-- > 0;) {
      if (!(At(i) == handler)) continue;
      for (size_t j = i; j + 1 < count_; ++j) At(j) = std::move(At(j + 1));
      --count_;
      if (count_ >= kInline) {
        spill_->pop_back();
      } else {
        inline_[count_] = Handler();
      }
      return;
    }
  }

  Event& operator+=(Handler handler) {
    Add(std::move(handler));
    return *this;
  }
  Event& operator-=(const Handler& handler) {
    Remove(handler);
    return *this;
  }

  void Clear() {
    for (size_t i = 0; i < kInline; ++i) inline_[i] = Handler();
    spill_.reset();
    count_ = 0;
  }
  /// Replaces every handler by `handler` (plain assignment of a callback field).
  void Set(Handler handler) {
    Clear();
    Add(std::move(handler));
  }

  size_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }

  /// Runs the handlers in the order added, on the list as it was when the call began
  /// (handlers added or removed meanwhile count from the next call). An exception
  /// thrown by a handler stops the walk and propagates to the caller.
  void Invoke(Args... args) const {
    const size_t n = count_;
    if (n == 0) return;
    if (n <= kSnapshotOnStack) {
      Handler snapshot[kSnapshotOnStack];
      for (size_t i = 0; i < n; ++i) snapshot[i] = At(i);
      for (size_t i = 0; i < n; ++i) snapshot[i](args...);
      return;
    }
    std::vector<Handler> snapshot;
    snapshot.reserve(n);
    for (size_t i = 0; i < n; ++i) snapshot.push_back(At(i));
    for (const Handler& h : snapshot) h(args...);
  }
  void operator()(Args... args) const { Invoke(args...); }

 private:
  // Most events hold a few handlers: those live inside the event, the rest spill over.
  static constexpr size_t kInline = 3;
  static constexpr size_t kSnapshotOnStack = 8;

  Handler& At(size_t i) { return i < kInline ? inline_[i] : (*spill_)[i - kInline]; }
  const Handler& At(size_t i) const { return i < kInline ? inline_[i] : (*spill_)[i - kInline]; }

  Handler inline_[kInline];
  std::unique_ptr<std::vector<Handler>> spill_;  // only events with many handlers pay for it
  uint32_t count_ = 0;
};

}  // namespace platform
