#pragma once
/// Size-class pools for scene objects and components: a match holds hundreds of
/// thousands of small objects, and the general heap adds a header and scatters them.
/// Per thread, like the objects (a block goes back to the thread that took it).
/// Sanitizer builds use the general heap so that use-after-free stays visible.

#include <cstddef>

namespace platform::detail {

/// Blocks are aligned to eight bytes: pooled types must not need more.
inline constexpr std::size_t kPoolAlignment = 8;

void* PoolAllocate(std::size_t size);
void PoolFree(void* block, std::size_t size) noexcept;

/// Bytes of the pools' blocks this thread holds now (blocks rounded to their class; the
/// general heap's share of larger requests is not in it). Tools and benchmarks.
std::size_t PoolBytesInUse();

}  // namespace platform::detail
