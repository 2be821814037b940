#pragma once
/// Identity of scene objects and components, and the references that outlive them.
///
/// Every `Object` (a scene object or a component) holds an `ObjectId` from the thread's
/// object table: a slot index and a generation. Destroying an object releases its slot at
/// once and bumps the generation, so every `Ref<T>` to it reads as absent from that moment
/// on, even though the memory is only released at the end of the frame. A `Ref` is eight
/// bytes, never dangles and can be kept across frames, scenes and runtimes.
///
/// The table is per thread: objects and references belong to the thread that made them
/// (the main thread of the runtime that owns them).

#include "platform/scene/pool.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

/// Slot index and generation. The zero id is the empty reference.
struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;

  bool IsNull() const { return index == 0; }
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

/// Raised when code goes through a reference whose target is gone (or was never set).
class MissingReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Base of everything a `Ref` can point to.
class Object {
 public:
  virtual ~Object();

  /// The id this object was given when it was made; stays readable after destruction.
  ObjectId Id() const { return {index_, generation_}; }
  /// True from the moment the object was destroyed (it reads as absent everywhere).
  bool IsDestroyed() const { return released_; }

  // Objects come from per-thread size-class pools (see pool.h).
  static void* operator new(std::size_t size) { return detail::PoolAllocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { detail::PoolFree(block, size); }

 protected:
  Object();
  /// A copy is a new object with an identity of its own.
  Object(const Object&);
  Object& operator=(const Object&) = delete;

  /// Releases the id: from now on every reference to this object reads as absent.
  void ReleaseId();

 private:
  Object(ObjectId id) : index_(id.index), generation_(id.generation) {}

  // The id, with the released flag in the generation's top bit (the table's generations
  // have 31 bits): the derived types' fields start right after these eight bytes.
  uint32_t index_;
  uint32_t generation_ : 31;
  uint32_t released_ : 1 = 0;
};

namespace detail {
/// One entry of the thread's object table, eight bytes: the live object's address, or,
/// for a free slot, the generation the next object there gets and the next free slot,
/// tagged by the lowest bit (objects are aligned, so a live address never has it). A live
/// object keeps its own generation in its id.
struct ObjectSlot {
  uint64_t word = 1ull << 1 | 1;  // free, generation 1, no next

  bool IsFree() const { return (word & 1) != 0; }
  Object* Live() const { return reinterpret_cast<Object*>(static_cast<uintptr_t>(word)); }
  uint32_t FreeGeneration() const { return static_cast<uint32_t>(word >> 1) & 0x7fffffffu; }
  uint32_t NextFree() const { return static_cast<uint32_t>(word >> 32); }
  void SetFree(uint32_t generation, uint32_t nextFree) {
    word = (uint64_t(nextFree) << 32) | (uint64_t(generation & 0x7fffffffu) << 1) | 1u;
  }
};
inline constexpr uint32_t kObjectChunkBits = 12;
inline constexpr uint32_t kObjectChunkSize = 1u << kObjectChunkBits;
/// Where the thread's table keeps its chunks; rewritten when the table grows. A plain
/// value initialised at compile time, so reading it costs one thread-relative load.
struct ObjectTableView {
  ObjectSlot* const* chunks = nullptr;
  uint32_t chunkCount = 0;
};
extern thread_local constinit ObjectTableView tObjectTable;
inline uint32_t ObjectGeneration(const Object& o);

/// The live object behind `id`, or null when it was destroyed or never existed. Inline:
/// every `Ref` goes through it, many times per frame.
inline Object* Resolve(ObjectId id) {
  const ObjectTableView& t = tObjectTable;
  const uint32_t chunk = id.index >> kObjectChunkBits;
  if (chunk >= t.chunkCount) return nullptr;
  // Slot 0 is never handed out and the null id's generation (0) matches no slot.
  const ObjectSlot& s = t.chunks[chunk][id.index & (kObjectChunkSize - 1)];
  if (s.IsFree()) return nullptr;
  Object* o = s.Live();
  return ObjectGeneration(*o) == id.generation ? o : nullptr;
}
[[noreturn]] void ThrowMissingReference(const char* typeName);
}  // namespace detail

namespace detail {
inline uint32_t ObjectGeneration(const Object& o) { return o.Id().generation; }
}  // namespace detail

/// A non-owning reference that knows when its target is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : id_(target ? AsObject(target)->Id() : ObjectId{}) {}
  Ref(T& target) : id_(AsObject(&target)->Id()) {}
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Ref(const Ref<U>& other) : id_(other.Id()) {}

  /// The target, or null when it is absent.
  T* Get() const {
    Object* o = detail::Resolve(id_);
    if (!o) return nullptr;
    if constexpr (std::is_base_of_v<Object, T>) {
      return static_cast<T*>(o);
    } else {
      return dynamic_cast<T*>(o);
    }
  }
  /// The target; throws `MissingReferenceError` when it is absent.
  T* operator->() const {
    T* p = Get();
    if (!p) detail::ThrowMissingReference(typeid(T).name());
    return p;
  }
  T& operator*() const { return *operator->(); }

  bool IsValid() const { return Get() != nullptr; }
  explicit operator bool() const { return IsValid(); }

  ObjectId Id() const { return id_; }
  void Reset() { id_ = {}; }

  /// Same target id (an absent target still compares by the id it had).
  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }
  /// Compares with null by presence: a reference to a destroyed object equals nullptr.
  friend bool operator==(const Ref& a, std::nullptr_t) { return !a.IsValid(); }

  /// A reference from a raw id (serialization and remapping only).
  static Ref FromId(ObjectId id) {
    Ref r;
    r.id_ = id;
    return r;
  }

 private:
  static const Object* AsObject(const T* p) {
    if constexpr (std::is_base_of_v<Object, T>) {
      return p;
    } else {
      return dynamic_cast<const Object*>(p);
    }
  }

  ObjectId id_;
};

/// A reference to the same target seen as `To`, or an empty one when the target is not a `To`.
template <class To, class From>
Ref<To> RefCast(const Ref<From>& from) {
  From* p = from.Get();
  if (!p) return {};
  To* t = dynamic_cast<To*>(p);
  return t ? Ref<To>(t) : Ref<To>();
}

namespace detail {
// The interned texts by number, in chunks that never move: a number handed out stays
// readable from every thread without a lock (its entry was written before the number
// was). Number 0 is the empty text.
inline constexpr uint32_t kNameChunkBits = 12;
inline constexpr uint32_t kNameChunkCount = 4096;
extern const std::string** gNameChunks[kNameChunkCount];
const std::string& EmptyNameText();
}  // namespace detail

/// Interned text for names and tags: equal texts share one stored copy, so a scene with
/// 200,000 objects of the same name keeps the name once. A name is the text's number in
/// the process's table, four bytes; copying and comparing are those of an integer.
class Name {
 public:
  Name() = default;
  Name(std::string_view text);
  Name(const char* text) : Name(std::string_view(text)) {}
  Name(const std::string& text) : Name(std::string_view(text)) {}

  const std::string& Str() const {
    if (id_ == 0) return detail::EmptyNameText();
    return *detail::gNameChunks[id_ >> detail::kNameChunkBits][id_ & ((1u << detail::kNameChunkBits) - 1)];
  }
  std::string_view View() const { return Str(); }
  bool Empty() const { return id_ == 0; }

  friend bool operator==(const Name& a, const Name& b) { return a.id_ == b.id_; }
  friend bool operator==(const Name& a, std::string_view b) { return a.Str() == b; }
  friend bool operator==(const Name& a, const char* b) { return a.Str() == b; }
  friend bool operator==(const Name& a, const std::string& b) { return a.Str() == b; }

 private:
  uint32_t id_ = 0;
};

}  // namespace platform
