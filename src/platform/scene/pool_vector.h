#pragma once
/// A vector of eight bytes whose storage comes from the thread's object pools.
///
/// Scene objects and the components of hair units hold small lists by the hundred
/// thousand (an object's components, a unit's strands): `std::vector` spends 24 bytes on
/// the handle and the general heap a header and a rounding on each block. The handle
/// here is one pointer: the size and the capacity sit in front of the elements, in a pool
/// block of exactly the capacity (eight-byte steps; the general heap past the pools'
/// largest class). Most of those lists are empty (a unit's children), and an empty list
/// holds no block: it points at one shared, never-written header of size and capacity 0,
/// so reading the size needs no test for a missing block. Like the pooled objects, a
/// `PoolVector` belongs to the thread that filled it (see pool.h).
///
/// Iterators are plain pointers and are invalidated by every change of the capacity.

#include "platform/scene/pool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace platform {

namespace detail {
/// What a `PoolVector`'s block starts with; the elements follow.
struct alignas(kPoolAlignment) PoolVectorHeader {
  uint32_t size;
  uint32_t capacity;
};
static_assert(sizeof(PoolVectorHeader) == kPoolAlignment);
/// The header of every empty list (read, never written: capacity 0 makes any addition
/// take a block first).
inline constexpr PoolVectorHeader kEmptyPoolVector{0, 0};
}  // namespace detail

template <class T>
class PoolVector {
  static_assert(alignof(T) <= detail::kPoolAlignment, "PoolVector storage is aligned to eight bytes");
  using Header = detail::PoolVectorHeader;

 public:
  using value_type = T;
  using size_type = size_t;
  using iterator = T*;
  using const_iterator = const T*;
  using reference = T&;
  using const_reference = const T&;

  PoolVector() = default;
  PoolVector(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
  PoolVector(const PoolVector& other) { assign(other.begin(), other.end()); }
  PoolVector(PoolVector&& other) noexcept : head_(std::exchange(other.head_, Empty())) {}
  ~PoolVector() { Release(); }

  PoolVector& operator=(const PoolVector& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  PoolVector& operator=(PoolVector&& other) noexcept {
    if (this != &other) {
      Release();
      head_ = std::exchange(other.head_, Empty());
    }
    return *this;
  }
  PoolVector& operator=(std::initializer_list<T> items) {
    assign(items.begin(), items.end());
    return *this;
  }

  template <class It>
  void assign(It first, It last) {
    clear();
    const size_t n = static_cast<size_t>(std::distance(first, last));
    if (n > capacity()) Reallocate(n);
    for (; first != last; ++first) {
      new (Items() + head_->size) T(*first);
      ++head_->size;
    }
  }

  size_t size() const { return head_->size; }
  bool empty() const { return head_->size == 0; }
  size_t capacity() const { return head_->capacity; }

  T* data() { return Items(); }
  const T* data() const { return Items(); }
  iterator begin() { return Items(); }
  iterator end() { return Items() + head_->size; }
  const_iterator begin() const { return Items(); }
  const_iterator end() const { return Items() + head_->size; }

  T& operator[](size_t i) { return Items()[i]; }
  const T& operator[](size_t i) const { return Items()[i]; }
  T& at(size_t i) {
    if (i >= size()) throw std::out_of_range("PoolVector::at: index past the end");
    return Items()[i];
  }
  const T& at(size_t i) const { return const_cast<PoolVector*>(this)->at(i); }
  T& front() { return Items()[0]; }
  const T& front() const { return Items()[0]; }
  T& back() { return Items()[head_->size - 1]; }
  const T& back() const { return Items()[head_->size - 1]; }

  void reserve(size_t n) {
    if (n > capacity()) Reallocate(n);
  }
  /// Drops spare capacity (a list filled once and then only read).
  void shrink_to_fit() {
    if (capacity() != size()) Reallocate(size());
  }

  template <class... A>
  T& emplace_back(A&&... args) {
    if (head_->size == head_->capacity) {
      // Build first: an argument may be an element of this vector.
      T item(std::forward<A>(args)...);
      Reallocate(Grown());
      T* made = new (Items() + head_->size) T(std::move(item));
      ++head_->size;
      return *made;
    }
    T* made = new (Items() + head_->size) T(std::forward<A>(args)...);
    ++head_->size;
    return *made;
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  void pop_back() { Items()[--head_->size].~T(); }

  iterator insert(const_iterator at, T item) {
    const size_t i = static_cast<size_t>(at - Items());
    emplace_back(std::move(item));
    T* d = Items();
    std::rotate(d + i, d + size() - 1, d + size());
    return d + i;
  }
  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    T* d = Items();
    T* f = d + (first - d);
    T* l = d + (last - d);
    if (f == l) return f;  // nothing to write (an empty list's header is shared)
    T* newEnd = std::move(l, end(), f);
    for (T* p = newEnd; p != end(); ++p) p->~T();
    head_->size -= static_cast<uint32_t>(l - f);
    return f;
  }

  void resize(size_t n) {
    if (n < size()) {
      erase(begin() + n, end());
      return;
    }
    reserve(n);
    while (head_->size < n) {
      new (Items() + head_->size) T();
      ++head_->size;
    }
  }
  void clear() {
    if (head_->size == 0) return;  // also keeps the shared empty header unwritten
    for (T* p = Items(); p != end(); ++p) p->~T();
    head_->size = 0;
  }
  void swap(PoolVector& other) noexcept { std::swap(head_, other.head_); }

  friend bool operator==(const PoolVector& a, const PoolVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static Header* Empty() { return const_cast<Header*>(&detail::kEmptyPoolVector); }
  static size_t BlockBytes(size_t capacity) { return sizeof(Header) + capacity * sizeof(T); }
  T* Items() const { return reinterpret_cast<T*>(head_ + 1); }
  size_t Grown() const { return capacity() == 0 ? 1 : capacity() * 2; }

  void Reallocate(size_t capacity) {
    if (capacity > UINT32_MAX) throw std::length_error("PoolVector: more than 2^32 elements");
    Header* fresh = Empty();
    if (capacity) {
      fresh = static_cast<Header*>(detail::PoolAllocate(BlockBytes(capacity)));
      *fresh = {head_->size, static_cast<uint32_t>(capacity)};
      T* to = reinterpret_cast<T*>(fresh + 1);
      T* from = Items();
      for (uint32_t i = 0; i < head_->size; ++i) {
        new (to + i) T(std::move(from[i]));
        from[i].~T();
      }
    }
    FreeBlock();
    head_ = fresh;
  }
  void FreeBlock() {
    if (head_->capacity) detail::PoolFree(head_, BlockBytes(head_->capacity));
  }
  void Release() {
    clear();
    FreeBlock();
    head_ = Empty();
  }

  Header* head_ = Empty();
};

}  // namespace platform
