#pragma once
/// Cache prefetch hints that survive the optimiser.
///
/// GCC takes `__builtin_prefetch` for a statement that touches no memory, so a function
/// made of nothing else looks free of effects, and a call to it is deleted with all its
/// hints (the candidate prefetch of the trigger step was lost this way for a while).
/// Written inline in the function that goes on to read the memory, the hints stay: the
/// helpers here are forced inline, and so must be any function built only of them.

#include <cstddef>

#if defined(__GNUC__) || defined(__clang__)
#define SHEARBALL_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define SHEARBALL_ALWAYS_INLINE inline
#endif

namespace platform::physics {

/// Asks for `lines` cache lines from `p` on (a hint: no fault for any address).
SHEARBALL_ALWAYS_INLINE void PrefetchLines(const void* p, size_t lines = 1) {
  for (size_t i = 0; i < lines; ++i) __builtin_prefetch(static_cast<const char*>(p) + 64 * i);
}

/// Asks for both ends of a record of `size` bytes at `p` (a small record may straddle two
/// lines).
SHEARBALL_ALWAYS_INLINE void PrefetchRecord(const void* p, size_t size) {
  __builtin_prefetch(p);
  __builtin_prefetch(static_cast<const char*>(p) + size - 1);
}

}  // namespace platform::physics
