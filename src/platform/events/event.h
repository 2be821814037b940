#pragma once
/// Callbacks and multicast callback fields.
///
/// `Delegate<Args...>` is one callable. Bound to a scene object or component it holds only
/// the target's id, so a handler whose owner was destroyed is skipped instead of calling
/// into freed memory. Two delegates are equal when they call the same method on the same
/// target (`Bind<&T::Method>(target)`), or when one is a copy of the other.
///
/// `Event<Args...>` is a public multicast field: handlers run in the order added. Its
/// handler list is immutable while it runs: a handler added or removed during `Invoke`
/// takes effect from the next `Invoke`, and nothing is skipped or called twice.

#include "platform/scene/object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

namespace detail {
// A free callable kept on the heap and shared by the copies of a delegate, with the
// object whose life it follows (null id: none). The count is not atomic: delegates belong
// to the main thread like the objects they call.
struct CallableBox {
  uint32_t refs = 1;
  ObjectId target;
};
template <class F>
struct CallableOf final : CallableBox {
  explicit CallableOf(F&& fn) : f(std::move(fn)) {}
  explicit CallableOf(const F& fn) : f(fn) {}
  F f;
};
}  // namespace detail

template <class... Args>
class Delegate {
 public:
  Delegate() = default;
  Delegate(const Delegate& o) : ops_(o.ops_), payload_(o.payload_) {
    if (HasBox()) ++Box()->refs;
  }
  Delegate(Delegate&& o) noexcept : ops_(std::exchange(o.ops_, 0)), payload_(std::exchange(o.payload_, 0)) {}
  Delegate& operator=(Delegate o) noexcept {
    std::swap(ops_, o.ops_);
    std::swap(payload_, o.payload_);
    return *this;
  }
  ~Delegate() {
    if (HasBox() && --Box()->refs == 0) Table()->destroy(Box());
  }

  /// A free callable (lambda, function). Equal only to its own copies.
  template <class F>
    requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, Delegate>)
  Delegate(F&& f) {
    using Fn = std::decay_t<F>;
    payload_ = reinterpret_cast<uintptr_t>(static_cast<detail::CallableBox*>(new detail::CallableOf<Fn>(std::forward<F>(f))));
    ops_ = Tagged(&kBoxOps<Fn>, Kind::Boxed);
  }

  /// Calls `Method` on `target`; skipped once an Object target is gone. Holds no heap
  /// memory: many objects can bind handlers cheaply.
  template <auto Method, class T>
  static Delegate Bind(T* target) {
    Delegate d;
    if constexpr (std::is_base_of_v<Object, T>) {
      d.ops_ = Tagged(&kObjectMethodOps<Method, T>, Kind::ObjectMethod);
      d.payload_ = target ? PackId(target->Id()) : 0;
    } else {
      d.ops_ = Tagged(&kPlainMethodOps<Method, T>, Kind::PlainMethod);
      d.payload_ = reinterpret_cast<uintptr_t>(target);
    }
    return d;
  }

  /// Calls `f` while `target` lives; skipped once an Object target is gone.
  template <class T, class F>
  static Delegate Bind(T* target, F&& f) {
    Delegate d(std::forward<F>(f));
    if constexpr (std::is_base_of_v<Object, T>) {
      if (target) d.Box()->target = target->Id();
    }
    return d;
  }

  /// False when it is empty or bound to an Object that is gone.
  bool IsAlive() const { return Target() != nullptr; }
  bool Empty() const { return ops_ == 0; }
  explicit operator bool() const { return ops_ != 0; }

  /// Calls the target unless it is gone.
  void operator()(Args... args) const {
    if (void* target = Target()) Table()->call(target, std::forward<Args>(args)...);
  }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    // A box's address is its identity; a bound method's is the method and the target.
    return a.ops_ == b.ops_ && a.payload_ == b.payload_ && a.ops_ != 0;
  }

 private:
  // What a delegate does with its payload, one constant table per bound method or
  // callable type: the delegate itself is the table's address and one word (a bound
  // object's id, a plain target's address, or a box), 16 bytes where an event keeps
  // three of them inline in every hair unit.
  // The kind sits in the table address's two low bits (the tables are aligned wider), so
  // copying, releasing and checking a delegate read no table.
  enum class Kind : uintptr_t { ObjectMethod = 0, PlainMethod = 1, Boxed = 2 };
  static constexpr uintptr_t kKindMask = 3;
  struct Ops {
    void (*call)(void* target, Args... args);  // the object, the plain target or the box
    void (*destroy)(detail::CallableBox*);     // boxes only
  };
  static_assert(alignof(Ops) > kKindMask);

  template <auto Method, class T>
  static void CallObjectMethod(void* target, Args... args) {
    (static_cast<T*>(static_cast<Object*>(target))->*Method)(std::forward<Args>(args)...);
  }
  template <auto Method, class T>
  static void CallPlainMethod(void* target, Args... args) {
    (static_cast<T*>(target)->*Method)(std::forward<Args>(args)...);
  }
  template <class Fn>
  static void CallBox(void* box, Args... args) {
    static_cast<detail::CallableOf<Fn>*>(static_cast<detail::CallableBox*>(box))->f(std::forward<Args>(args)...);
  }
  template <class Fn>
  static void DestroyBox(detail::CallableBox* box) {
    delete static_cast<detail::CallableOf<Fn>*>(box);
  }

  template <auto Method, class T>
  static constexpr Ops kObjectMethodOps{&CallObjectMethod<Method, T>, nullptr};
  template <auto Method, class T>
  static constexpr Ops kPlainMethodOps{&CallPlainMethod<Method, T>, nullptr};
  template <class Fn>
  static constexpr Ops kBoxOps{&CallBox<Fn>, &DestroyBox<Fn>};

  static uintptr_t Tagged(const Ops* table, Kind kind) {
    return reinterpret_cast<uintptr_t>(table) | static_cast<uintptr_t>(kind);
  }
  const Ops* Table() const { return reinterpret_cast<const Ops*>(ops_ & ~kKindMask); }
  Kind KindOf() const { return static_cast<Kind>(ops_ & kKindMask); }

  static uint64_t PackId(ObjectId id) { return uint64_t{id.index} | uint64_t{id.generation} << 32; }
  static ObjectId UnpackId(uint64_t word) {
    return {static_cast<uint32_t>(word), static_cast<uint32_t>(word >> 32)};
  }

  bool HasBox() const { return KindOf() == Kind::Boxed; }
  detail::CallableBox* Box() const { return reinterpret_cast<detail::CallableBox*>(static_cast<uintptr_t>(payload_)); }

  // What `call` is given: null when empty, gone, or a plain method without a target.
  void* Target() const {
    if (!ops_) return nullptr;
    switch (KindOf()) {
      case Kind::ObjectMethod:
        return detail::Resolve(UnpackId(payload_));
      case Kind::PlainMethod:
        return reinterpret_cast<void*>(static_cast<uintptr_t>(payload_));
      case Kind::Boxed: {
        detail::CallableBox* box = Box();
        return box->target.IsNull() || detail::Resolve(box->target) ? box : nullptr;
      }
    }
    return nullptr;
  }

  uintptr_t ops_ = 0;  // the table's address with the kind (0: empty)
  uint64_t payload_ = 0;
};
static_assert(sizeof(Delegate<>) == 16, "an event keeps three handlers inline; every hair unit has one");

template <class... Args>
class Event {
 public:
  using Handler = Delegate<Args...>;

  Event() = default;
  /// An event that starts with one handler (for example a logging default).
  explicit Event(Handler first) { Add(std::move(first)); }
  Event(const Event& o) {
    for (size_t i = 0; i < kInline; ++i) inline_[i] = o.inline_[i];
    spillAndCount_ = o.InlineCount();
    if (o.Spill()) SetSpill(new std::vector<Handler>(*o.Spill()));
  }
  Event(Event&& o) noexcept : spillAndCount_(std::exchange(o.spillAndCount_, 0)) {
    for (size_t i = 0; i < kInline; ++i) inline_[i] = std::move(o.inline_[i]);
  }
  Event& operator=(const Event& o) {
    if (this != &o) *this = Event(o);
    return *this;
  }
  Event& operator=(Event&& o) noexcept {
    if (this == &o) return *this;
    for (size_t i = 0; i < kInline; ++i) inline_[i] = std::move(o.inline_[i]);
    delete Spill();
    spillAndCount_ = std::exchange(o.spillAndCount_, 0);
    return *this;
  }
  ~Event() { delete Spill(); }

  void Add(Handler handler) {
    const size_t n = InlineCount();
    if (n < kInline) {
      inline_[n] = std::move(handler);
      ++spillAndCount_;
    } else {
      if (!Spill()) SetSpill(new std::vector<Handler>());
      Spill()->push_back(std::move(handler));
    }
  }

  /// Removes the last handler equal to `handler`; nothing happens when there is none.
  void Remove(const Handler& handler) {
    const size_t count = Count();
    for (size_t i = count; i-- > 0;) {
      if (!(At(i) == handler)) continue;
      for (size_t j = i; j + 1 < count; ++j) At(j) = std::move(At(j + 1));
      if (count > kInline) {
        Spill()->pop_back();
      } else {
        --spillAndCount_;
        inline_[count - 1] = Handler();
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
    delete Spill();
    spillAndCount_ = 0;
  }
  /// Replaces every handler by `handler` (plain assignment of a callback field).
  void Set(Handler handler) {
    Clear();
    Add(std::move(handler));
  }

  size_t Count() const { return InlineCount() + (Spill() ? Spill()->size() : 0); }
  // The spilled ones follow full inline places.
  bool Empty() const { return InlineCount() == 0; }

  /// Runs the handlers in the order added, on the list as it was when the call began
  /// (handlers added or removed meanwhile count from the next call). An exception
  /// thrown by a handler stops the walk and propagates to the caller.
  void Invoke(Args... args) const {
    const size_t n = Count();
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
  static constexpr uintptr_t kCountMask = 3;  // the list's block is aligned wider than four
  static_assert(alignof(std::vector<Handler>) >= 4);

  size_t InlineCount() const { return spillAndCount_ & kCountMask; }
  std::vector<Handler>* Spill() const { return reinterpret_cast<std::vector<Handler>*>(spillAndCount_ & ~kCountMask); }
  void SetSpill(std::vector<Handler>* spill) { spillAndCount_ = reinterpret_cast<uintptr_t>(spill) | InlineCount(); }

  Handler& At(size_t i) { return i < kInline ? inline_[i] : (*Spill())[i - kInline]; }
  const Handler& At(size_t i) const { return i < kInline ? inline_[i] : (*Spill())[i - kInline]; }

  Handler inline_[kInline];
  // The owned list of the handlers past the inline ones (only events with many handlers
  // pay for it), with the number of inline places in use in its two low bits: one word
  // less in every hair unit.
  uintptr_t spillAndCount_ = 0;
};

}  // namespace platform
