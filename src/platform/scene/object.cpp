#include "platform/scene/object.h"

#include <fmt/format.h>

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

namespace detail {
thread_local constinit ObjectTableView tObjectTable;
}  // namespace detail

namespace {

using detail::kObjectChunkBits;
using detail::kObjectChunkSize;
using Slot = detail::ObjectSlot;

// Slots live in fixed-size chunks so that growing the table never moves them.
class ObjectTable {
 public:
  ObjectTable() { Grow(); }  // slot 0 stays unused: it is the null id

  ObjectId Acquire(Object* object) {
    if (freeHead_ == 0) Grow();
    const uint32_t index = freeHead_;
    Slot& s = At(index);
    freeHead_ = s.NextFree();
    const uint32_t generation = s.FreeGeneration();
    s.word = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
    ++live_;
    return {index, generation};
  }

  size_t Live() const { return live_; }

  void Release(ObjectId id) {
    Slot& s = At(id.index);
    if (s.IsFree() || s.Live()->Id().generation != id.generation) return;
    // Generations keep 31 bits (the slot's tag takes one) and never come back to 0.
    uint32_t next = (id.generation + 1) & 0x7fffffffu;
    if (next == 0) next = 1;
    s.SetFree(next, freeHead_);
    freeHead_ = id.index;
    --live_;
  }

 private:
  Slot& At(uint32_t index) { return chunks_[index >> kObjectChunkBits][index & (kObjectChunkSize - 1)]; }

  void Grow() {
    const uint32_t base = static_cast<uint32_t>(chunkPointers_.size()) * kObjectChunkSize;
    chunks_.push_back(std::make_unique<Slot[]>(kObjectChunkSize));
    chunkPointers_.push_back(chunks_.back().get());
    detail::tObjectTable = {chunkPointers_.data(), static_cast<uint32_t>(chunkPointers_.size())};
    Slot* chunk = chunks_.back().get();
    // Chain the new slots into the free list, lowest index first.
    for (uint32_t i = kObjectChunkSize; i-- > 0;) {
      const uint32_t index = base + i;
      if (index == 0) continue;
      chunk[i].SetFree(1, freeHead_);
      freeHead_ = index;
    }
  }

  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::vector<Slot*> chunkPointers_;
  uint32_t freeHead_ = 0;
  size_t live_ = 0;
};

// Never destroyed: objects with static storage may outlive the thread's other locals.
thread_local constinit ObjectTable* tTable = nullptr;

// A worker thread (headless --jobs) gives its table back when it ends with no object
// left; the main thread's stays, for objects with static storage.
struct TableRelease {
  ~TableRelease() {
    if (!tTable || tTable->Live() != 0) return;
    delete tTable;
    tTable = nullptr;
    detail::tObjectTable = {};
  }
};
thread_local TableRelease tTableRelease;

ObjectTable& Table() {
  if (!tTable) {
    tTable = new ObjectTable;
    (void)&tTableRelease;  // registers the release at thread exit
  }
  return *tTable;
}

}  // namespace

Object::Object() : Object(Table().Acquire(this)) {}
Object::Object(const Object&) : Object(Table().Acquire(this)) {}

Object::~Object() { ReleaseId(); }

void Object::ReleaseId() {
  if (released_) return;
  released_ = 1;
  Table().Release(Id());
}

namespace detail {

void ThrowMissingReference(const char* typeName) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeName, nullptr, nullptr, &status);
  const std::string name = status == 0 && demangled ? demangled : typeName;
  std::free(demangled);
  throw MissingReferenceError(fmt::format(
      "The reference to a {} is empty or its target has been destroyed; check the field that holds it.", name));
}

}  // namespace detail

namespace detail {
const std::string** gNameChunks[kNameChunkCount] = {};

const std::string& EmptyNameText() {
  static const std::string empty;
  return empty;
}
}  // namespace detail

namespace {
// Looked up by the text's view: a name already known costs no string of its own.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
struct NamePool {
  std::mutex mutex;
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> numbers;  // node-based: the texts never move
  uint32_t next = 1;                                  // 0 is the empty text
};
NamePool& Pool() {
  static NamePool pool;
  return pool;
}
}  // namespace

Name::Name(std::string_view text) {
  if (text.empty()) return;
  NamePool& pool = Pool();
  std::lock_guard lock(pool.mutex);
  if (auto known = pool.numbers.find(text); known != pool.numbers.end()) {
    id_ = known->second;
    return;
  }
  auto [it, added] = pool.numbers.try_emplace(std::string(text), pool.next);
  if (added) {
    const uint32_t chunk = pool.next >> detail::kNameChunkBits;
    if (chunk >= detail::kNameChunkCount) {
      pool.numbers.erase(it);
      throw std::length_error(fmt::format("too many distinct names (more than {}) while adding '{}'",
                                          size_t{detail::kNameChunkCount} << detail::kNameChunkBits, text));
    }
    if (!detail::gNameChunks[chunk]) detail::gNameChunks[chunk] = new const std::string*[size_t{1} << detail::kNameChunkBits];
    detail::gNameChunks[chunk][pool.next & ((1u << detail::kNameChunkBits) - 1)] = &it->first;
    ++pool.next;
  }
  id_ = it->second;
}

}  // namespace platform
