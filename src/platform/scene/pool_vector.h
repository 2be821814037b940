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
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

namespace detail {

/// The list operations both layouts share, written once over what a layout keeps:
/// `Items()`, `Size()`, `SetSize(n)`, `Capacity()` and `Reallocate(capacity)` (which moves
/// the elements into a block of exactly that capacity). A size is written only when it
/// changes to or from something other than zero elements added, so the shared header of an
/// empty `SparsePoolVector` is never written.
template <class List, class T>
class PoolListOps {
 public:
  using value_type = T;
  using size_type = size_t;
  using iterator = T*;
  using const_iterator = const T*;
  using reference = T&;
  using const_reference = const T&;

  template <class It>
  void assign(It first, It last) {
    clear();
    const size_t n = static_cast<size_t>(std::distance(first, last));
    if (n > capacity()) Self().Reallocate(n);
    for (; first != last; ++first) {
      new (Self().Items() + size()) T(*first);
      Self().SetSize(uint32_t(size() + 1));
    }
  }

  size_t size() const { return Self().Size(); }
  bool empty() const { return size() == 0; }
  size_t capacity() const { return Self().Capacity(); }

  T* data() { return Self().Items(); }
  const T* data() const { return Self().Items(); }
  iterator begin() { return data(); }
  iterator end() { return data() + size(); }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }

  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& at(size_t i) {
    if (i >= size()) PastTheEnd();
    return data()[i];
  }
  const T& at(size_t i) const { return const_cast<PoolListOps*>(this)->at(i); }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }

  void reserve(size_t n) {
    if (n > capacity()) Self().Reallocate(n);
  }
  /// Drops spare capacity (a list filled once and then only read).
  void shrink_to_fit() {
    if (capacity() != size()) Self().Reallocate(size());
  }

  template <class... A>
  T& emplace_back(A&&... args) {
    T* made;
    if (size() == capacity()) {
      // Build first: an argument may be an element of this vector.
      T item(std::forward<A>(args)...);
      Self().Reallocate(Grown());
      made = new (data() + size()) T(std::move(item));
    } else {
      made = new (data() + size()) T(std::forward<A>(args)...);
    }
    // Counted once it is made: a constructor that throws leaves the size as it was.
    Self().SetSize(uint32_t(size() + 1));
    return *made;
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  void pop_back() {
    data()[size() - 1].~T();
    Self().SetSize(uint32_t(size() - 1));
  }

  iterator insert(const_iterator at, T item) {
    const size_t i = static_cast<size_t>(at - data());
    emplace_back(std::move(item));
    T* d = data();
    std::rotate(d + i, d + size() - 1, d + size());
    return d + i;
  }
  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    T* d = data();
    T* f = d + (first - d);
    T* l = d + (last - d);
    if (f == l) return f;  // nothing to write (an empty list's header may be shared)
    T* newEnd = std::move(l, end(), f);
    for (T* p = newEnd; p != end(); ++p) p->~T();
    Self().SetSize(uint32_t(size() - size_t(l - f)));
    return f;
  }

  void resize(size_t n) {
    if (n < size()) {
      erase(begin() + n, end());
      return;
    }
    reserve(n);
    while (size() < n) {
      new (data() + size()) T();
      Self().SetSize(uint32_t(size() + 1));
    }
  }
  void clear() {
    if (size() == 0) return;  // also keeps a shared empty header unwritten
    for (T* p = data(); p != end(); ++p) p->~T();
    Self().SetSize(0);
  }

  friend bool operator==(const List& a, const List& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

 protected:
  PoolListOps() = default;
  ~PoolListOps() = default;

  static void CheckCapacity(size_t capacity) {
    if (capacity > UINT32_MAX) TooLarge();
  }
  /// Moves `count` elements from `from` into uninitialised `to`, ending the old ones.
  static void MoveInto(T* to, T* from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      new (to + i) T(std::move(from[i]));
      from[i].~T();
    }
  }

 private:
  List& Self() { return static_cast<List&>(*this); }
  const List& Self() const { return static_cast<const List&>(*this); }
  size_t Grown() const { return capacity() == 0 ? 1 : capacity() * 2; }
  // The throws out of line: the lists' operations are inlined on hot paths.
  [[noreturn, gnu::cold, gnu::noinline]] static void PastTheEnd() {
    throw std::out_of_range(std::string(List::kName) + "::at: index past the end");
  }
  [[noreturn, gnu::cold, gnu::noinline]] static void TooLarge() {
    throw std::length_error(std::string(List::kName) + ": more than 2^32 elements");
  }
};

}  // namespace detail

/// Sixteen bytes: pointer, size, capacity (see the top of this file).
template <class T>
class PoolVector : public detail::PoolListOps<PoolVector<T>, T> {
  static_assert(alignof(T) <= detail::kPoolAlignment, "PoolVector storage is aligned to eight bytes");
  using Ops = detail::PoolListOps<PoolVector<T>, T>;
  friend Ops;

 public:
  static constexpr const char* kName = "PoolVector";

  PoolVector() = default;
  PoolVector(std::initializer_list<T> items) { this->assign(items.begin(), items.end()); }
  PoolVector(const PoolVector& other) : Ops() { this->assign(other.begin(), other.end()); }
  PoolVector(PoolVector&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ~PoolVector() { Release(); }

  PoolVector& operator=(const PoolVector& other) {
    if (this != &other) this->assign(other.begin(), other.end());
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
    this->assign(items.begin(), items.end());
    return *this;
  }

  void swap(PoolVector& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  T* Items() const { return data_; }
  uint32_t Size() const { return size_; }
  void SetSize(uint32_t n) { size_ = n; }
  uint32_t Capacity() const { return capacity_; }

  void Reallocate(size_t capacity) {
    Ops::CheckCapacity(capacity);
    T* fresh = capacity ? static_cast<T*>(detail::PoolAllocate(capacity * sizeof(T))) : nullptr;
    Ops::MoveInto(fresh, data_, size_);
    if (data_) detail::PoolFree(data_, capacity_ * sizeof(T));
    data_ = fresh;
    capacity_ = static_cast<uint32_t>(capacity);
  }
  void Release() {
    this->clear();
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
class SparsePoolVector : public detail::PoolListOps<SparsePoolVector<T>, T> {
  static_assert(alignof(T) <= detail::kPoolAlignment, "SparsePoolVector storage is aligned to eight bytes");
  using Ops = detail::PoolListOps<SparsePoolVector<T>, T>;
  friend Ops;
  using Header = detail::PoolVectorHeader;

 public:
  static constexpr const char* kName = "SparsePoolVector";

  SparsePoolVector() = default;
  SparsePoolVector(std::initializer_list<T> items) { this->assign(items.begin(), items.end()); }
  SparsePoolVector(const SparsePoolVector& other) : Ops() { this->assign(other.begin(), other.end()); }
  SparsePoolVector(SparsePoolVector&& other) noexcept : head_(std::exchange(other.head_, Empty())) {}
  ~SparsePoolVector() { Release(); }

  SparsePoolVector& operator=(const SparsePoolVector& other) {
    if (this != &other) this->assign(other.begin(), other.end());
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
    this->assign(items.begin(), items.end());
    return *this;
  }

  void swap(SparsePoolVector& other) noexcept { std::swap(head_, other.head_); }

 private:
  static Header* Empty() { return const_cast<Header*>(&detail::kEmptyPoolVector); }
  static size_t BlockBytes(size_t capacity) { return sizeof(Header) + capacity * sizeof(T); }
  T* Items() const { return reinterpret_cast<T*>(head_ + 1); }
  uint32_t Size() const { return head_->size; }
  void SetSize(uint32_t n) { head_->size = n; }
  uint32_t Capacity() const { return head_->capacity; }

  void Reallocate(size_t capacity) {
    Ops::CheckCapacity(capacity);
    Header* fresh = Empty();
    if (capacity) {
      fresh = static_cast<Header*>(detail::PoolAllocate(BlockBytes(capacity)));
      *fresh = {head_->size, static_cast<uint32_t>(capacity)};
      Ops::MoveInto(reinterpret_cast<T*>(fresh + 1), Items(), head_->size);
    }
    FreeBlock();
    head_ = fresh;
  }
  void FreeBlock() {
    if (head_->capacity) detail::PoolFree(head_, BlockBytes(head_->capacity));
  }
  void Release() {
    this->clear();
    FreeBlock();
    head_ = Empty();
  }

  Header* head_ = Empty();
};

}  // namespace platform
