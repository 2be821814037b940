/*
 * Hands out unique delegate keys, counting up from 1 atomically.
 */
#include "platform/events/event.h"

namespace platform::detail {

uint64_t NextDelegateKey() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace platform::detail
