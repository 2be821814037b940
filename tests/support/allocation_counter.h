#pragma once
// Counts heap allocations while counting is on, through the address sanitizer's allocation
// hooks: per-frame paths are checked to allocate nothing in the sanitizer build (the CI
// one). Elsewhere `Available()` is false and the checks are skipped.

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
#endif

namespace testing_support {

class AllocationCounter {
 public:
  /// Installs the hooks once per process; false where they do not exist.
  static bool Available() {
#if defined(__SANITIZE_ADDRESS__)
    // The hooks cannot be removed: install them once, count only while counting is on.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) > 0;
    return installed;
#else
    return false;
#endif
  }
  static void Start() {
    Allocations().store(0);
    Counting().store(true);
  }
  /// Stops counting; returns the allocations since `Start`.
  static int Stop() {
    Counting().store(false);
    return Allocations().load();
  }
  /// Counting on or off without resetting the count (to leave out some work).
  static void Pause() { Counting().store(false); }
  static void Resume() { Counting().store(true); }
  static int Count() { return Allocations().load(); }

 private:
  static std::atomic<bool>& Counting() {
    static std::atomic<bool> counting{false};
    return counting;
  }
  static std::atomic<int>& Allocations() {
    static std::atomic<int> allocations{0};
    return allocations;
  }
  static void OnMalloc(const volatile void*, size_t) {
    if (Counting().load(std::memory_order_relaxed)) Allocations().fetch_add(1, std::memory_order_relaxed);
  }
  static void OnFree(const volatile void*) {}
};

}  // namespace testing_support
