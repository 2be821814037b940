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

template <class... Args>
class Delegate {
 public:
  Delegate() = default;

  /// A free callable (lambda, function). Equal only to its own copies.
  template <class F>
    requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, Delegate>)
  Delegate(F&& f) {
    using Fn = std::decay_t<F>;
    callable_ = std::make_shared<Fn>(std::forward<F>(f));
    thunk_ = [](const Delegate& d, Args... args) { (*static_cast<Fn*>(d.callable_.get()))(std::forward<Args>(args)...); };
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
  bool IsAlive() const { return thunk_ && (targetId_.IsNull() || detail::Resolve(targetId_) != nullptr); }
  bool Empty() const { return thunk_ == nullptr; }
  explicit operator bool() const { return thunk_ != nullptr; }

  /// Calls the target unless it is gone.
  void operator()(Args... args) const {
    if (IsAlive()) thunk_(*this, std::forward<Args>(args)...);
  }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    if (a.callable_ || b.callable_) return a.callable_ == b.callable_;
    return a.thunk_ == b.thunk_ && a.target_ == b.target_ && a.thunk_ != nullptr;
  }

 private:
  using Thunk = void (*)(const Delegate&, Args...);

  template <class T>
  void BindTarget(T* target) {
    if constexpr (std::is_base_of_v<Object, T>) {
      if (target) targetId_ = target->Id();
    }
  }

  Thunk thunk_ = nullptr;
  void* target_ = nullptr;            // the bound method's object
  std::shared_ptr<void> callable_;    // a free callable, shared by copies (its identity)
  ObjectId targetId_;                 // liveness of an Object target
};

template <class... Args>
class Event {
 public:
  using Handler = Delegate<Args...>;

  Event() = default;
  /// An event that starts with one handler (for example a logging default).
  explicit Event(Handler first) { Add(std::move(first)); }

  void Add(Handler handler) {
    auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
    next->push_back(std::move(handler));
    list_ = std::move(next);
  }

  /// Removes the last handler equal to `handler`; nothing happens when there is none.
  void Remove(const Handler& handler) {
    if (!list_) return;
    for (size_t i = list_->size(); i-- > 0;) {
      if ((*list_)[i] == handler) {
        auto next = std::make_shared<List>(*list_);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        list_ = std::move(next);
        return;
      }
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

  void Clear() { list_.reset(); }
  /// Replaces every handler by `handler` (plain assignment of a callback field).
  void Set(Handler handler) {
    Clear();
    Add(std::move(handler));
  }

  size_t Count() const { return list_ ? list_->size() : 0; }
  bool Empty() const { return Count() == 0; }

  /// Runs the handlers in the order added, on the list as it was when the call began.
  /// An exception thrown by a handler stops the walk and propagates to the caller.
  void Invoke(Args... args) const {
    if (!list_) return;
    const std::shared_ptr<const List> snapshot = list_;
    for (const Handler& h : *snapshot) h(args...);
  }
  void operator()(Args... args) const { Invoke(args...); }

 private:
  using List = std::vector<Handler>;
  std::shared_ptr<const List> list_;
};

}  // namespace platform
