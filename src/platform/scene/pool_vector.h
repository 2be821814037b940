#pragma once
/// Vectors whose storage comes from the thread's object pools.
///
/// Scene objects and the components of hair units hold small lists by the hundred
/// thousand (an object's components, a unit's strands): `std::vector` spends 24 bytes on
/// the handle and the general heap a header and a rounding on each block. Storage here
/// is a pool block of exactly the capacity (eight-byte steps; the general heap past the
/// pools' largest class). Two layouts:
/// - `PoolVector` (16 bytes: pointer, size, capacity) for lists that hold something;
/// - `SparsePoolVector` (8 bytes: one pointer, the size and capacity in front of the
///   elements) for lists that are mostly empty (a hair unit's children): an empty one
///   holds no block. A list that holds something gains nothing from it, its block grows
///   by the eight bytes the handle saves, and a block of another size lands in another
///   size class, away from the blocks it is read with.
/// Like the pooled objects, both belong to the thread that filled them (see pool.h).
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

template <class T>
class PoolVector {
  static_assert(alignof(T) <= detail::kPoolAlignment, "PoolVector storage is aligned to eight bytes");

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
  PoolVector(PoolVector&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ~PoolVector() { Release(); }

  PoolVector& operator=(const PoolVector& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  PoolVector& operator=(PoolVector&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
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
    if (n > capacity_) Reallocate(n);
    for (; first != last; ++first) new (data_ + size_++) T(*first);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }

  T* data() { return data_; }
  const T* data() const { return data_; }
  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }

  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& at(size_t i) {
    if (i >= size_) throw std::out_of_range("PoolVector::at: index past the end");
    return data_[i];
  }
  const T& at(size_t i) const { return const_cast<PoolVector*>(this)->at(i); }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  void reserve(size_t n) {
    if (n > capacity_) Reallocate(n);
  }
  /// Drops spare capacity (a list filled once and then only read).
  void shrink_to_fit() {
    if (capacity_ != size_) Reallocate(size_);
  }

  template <class... A>
  T& emplace_back(A&&... args) {
    if (size_ == capacity_) {
      // Build first: an argument may be an element of this vector.
      T item(std::forward<A>(args)...);
      Reallocate(Grown());
      return *new (data_ + size_++) T(std::move(item));
    }
    return *new (data_ + size_++) T(std::forward<A>(args)...);
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  void pop_back() { data_[--size_].~T(); }

  iterator insert(const_iterator at, T item) {
    const size_t i = static_cast<size_t>(at - data_);
    emplace_back(std::move(item));
    std::rotate(data_ + i, data_ + size_ - 1, data_ + size_);
    return data_ + i;
  }
  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    T* f = data_ + (first - data_);
    T* l = data_ + (last - data_);
    T* newEnd = std::move(l, end(), f);
    for (T* p = newEnd; p != end(); ++p) p->~T();
    size_ -= static_cast<uint32_t>(l - f);
    return f;
  }

  void resize(size_t n) {
    if (n < size_) {
      erase(begin() + n, end());
      return;
    }
    reserve(n);
    while (size_ < n) new (data_ + size_++) T();
  }
  void clear() {
    for (T* p = data_; p != data_ + size_; ++p) p->~T();
    size_ = 0;
  }
  void swap(PoolVector& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  friend bool operator==(const PoolVector& a, const PoolVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  size_t Grown() const { return capacity_ == 0 ? 1 : size_t(capacity_) * 2; }

  void Reallocate(size_t capacity) {
    if (capacity > UINT32_MAX) throw std::length_error("PoolVector: more than 2^32 elements");
    T* fresh = capacity ? static_cast<T*>(detail::PoolAllocate(capacity * sizeof(T))) : nullptr;
    for (uint32_t i = 0; i < size_; ++i) {
      new (fresh + i) T(std::move(data_[i]));
      data_[i].~T();
    }
    if (data_) detail::PoolFree(data_, capacity_ * sizeof(T));
    data_ = fresh;
    capacity_ = static_cast<uint32_t>(capacity);
  }
  void Release() {
    clear();
    if (data_) detail::PoolFree(data_, capacity_ * sizeof(T));
    data_ = nullptr;
    capacity_ = 0;
  }

  T* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

namespace detail {
/// What a `SparsePoolVector`'s block starts with; the elements follow.
struct alignas(kPoolAlignment) PoolVectorHeader {
  uint32_t size;
  uint32_t capacity;
};
static_assert(sizeof(PoolVectorHeader) == kPoolAlignment);
/// The header of every empty list (read, never written: capacity 0 makes any addition
/// take a block first).
inline constexpr PoolVectorHeader kEmptyPoolVector{0, 0};
}  // namespace detail

/// One pointer (see the top of this file): for lists that are mostly empty.
template <class T>
class SparsePoolVector {
  static_assert(alignof(T) <= detail::kPoolAlignment, "SparsePoolVector storage is aligned to eight bytes");
  using Header = detail::PoolVectorHeader;

 public:
  using value_type = T;
  using size_type = size_t;
  using iterator = T*;
  using const_iterator = const T*;
  using reference = T&;
  using const_reference = const T&;

  SparsePoolVector() = default;
  SparsePoolVector(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
  SparsePoolVector(const SparsePoolVector& other) { assign(other.begin(), other.end()); }
  SparsePoolVector(SparsePoolVector&& other) noexcept : head_(std::exchange(other.head_, Empty())) {}
  ~SparsePoolVector() { Release(); }

  SparsePoolVector& operator=(const SparsePoolVector& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  SparsePoolVector& operator=(SparsePoolVector&& other) noexcept {
    if (this != &other) {
      Release();
      head_ = std::exchange(other.head_, Empty());
    }
    return *this;
  }
  SparsePoolVector& operator=(std::initializer_list<T> items) {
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
    if (i >= size()) throw std::out_of_range("SparsePoolVector::at: index past the end");
    return Items()[i];
  }
  const T& at(size_t i) const { return const_cast<SparsePoolVector*>(this)->at(i); }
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
  void swap(SparsePoolVector& other) noexcept { std::swap(head_, other.head_); }

  friend bool operator==(const SparsePoolVector& a, const SparsePoolVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static Header* Empty() { return const_cast<Header*>(&detail::kEmptyPoolVector); }
  static size_t BlockBytes(size_t capacity) { return sizeof(Header) + capacity * sizeof(T); }
  T* Items() const { return reinterpret_cast<T*>(head_ + 1); }
  size_t Grown() const { return capacity() == 0 ? 1 : capacity() * 2; }

  void Reallocate(size_t capacity) {
    if (capacity > UINT32_MAX) throw std::length_error("SparsePoolVector: more than 2^32 elements");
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
