#include "platform/scene/pool.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace platform::detail {

namespace {
constexpr std::size_t kGranule = 8;
constexpr std::size_t kLargest = 512;  // larger objects use the general heap
thread_local std::size_t tBytesInUse = 0;
std::size_t Rounded(std::size_t size) { return (size + kGranule - 1) / kGranule * kGranule; }
}  // namespace

std::size_t PoolBytesInUse() { return tBytesInUse; }

#if defined(__SANITIZE_ADDRESS__)

void* PoolAllocate(std::size_t size) {
  void* p = ::operator new(size);
  if (size != 0 && size <= kLargest) tBytesInUse += Rounded(size);
  return p;
}
void PoolFree(void* block, std::size_t size) noexcept {
  if (block && size != 0 && size <= kLargest) tBytesInUse -= Rounded(size);
  ::operator delete(block);
}

#else

namespace {

// Eight-byte classes: objects hold nothing aligned wider (checked where types register),
// and a class of 16 would round a 200-byte object up to 208, 200,000 times over.
constexpr std::size_t kClasses = kLargest / kGranule;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

class Pools {
 public:
  ~Pools() {
    // Chunks go back only when every block is home: a block still in use at thread exit
    // is a leak that the leak checker should see, not memory freed under someone's feet.
    if (live_ != 0) return;
    for (void* c : chunks_) std::free(c);
  }

  void* Allocate(std::size_t size) {
    const std::size_t cls = (size + kGranule - 1) / kGranule - 1;
    FreeBlock*& head = free_[cls];
    if (!head) Refill(cls);
    FreeBlock* b = head;
    head = b->next;
    ++live_;
    return b;
  }

  void Free(void* block, std::size_t size) {
    const std::size_t cls = (size + kGranule - 1) / kGranule - 1;
    auto* b = static_cast<FreeBlock*>(block);
    b->next = free_[cls];
    free_[cls] = b;
    --live_;
  }

 private:
  void Refill(std::size_t cls) {
    const std::size_t blockSize = (cls + 1) * kGranule;
    auto* chunk = static_cast<char*>(std::aligned_alloc(kGranule, kChunkBytes));
    if (!chunk) throw std::bad_alloc();
    chunks_.push_back(chunk);
    const std::size_t count = kChunkBytes / blockSize;
    for (std::size_t i = count; i-- > 0;) {
      auto* b = reinterpret_cast<FreeBlock*>(chunk + i * blockSize);
      b->next = free_[cls];
      free_[cls] = b;
    }
  }

  FreeBlock* free_[kClasses] = {};
  std::vector<void*> chunks_;
  std::size_t live_ = 0;
};

Pools& ThreadPools() {
  thread_local Pools pools;
  return pools;
}

}  // namespace

void* PoolAllocate(std::size_t size) {
  if (size == 0 || size > kLargest) return ::operator new(size);
  void* p = ThreadPools().Allocate(size);
  tBytesInUse += Rounded(size);
  return p;
}

void PoolFree(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (size == 0 || size > kLargest) {
    ::operator delete(block);
    return;
  }
  ThreadPools().Free(block, size);
  tBytesInUse -= Rounded(size);
}

#endif

}  // namespace platform::detail
