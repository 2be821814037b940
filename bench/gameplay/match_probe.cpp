// One match in a fresh process, so that process memory is the match's own: the resident
// memory it adds per hair unit (what a phone pays), the heap it holds, and the physics
// world's share beside a bare hash grid of the same units; then the build time and the
// frame cost. Usage: match_probe [units=200000] [frames=300] [same_density=0]
// With valgrind --tool=callgrind --instr-atstart=no only the timed frames are counted.

#include "core/observer.h"
#include "gameplay/match/match_builder.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/runtime/runtime.h"
#include "support/bare_grid.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <new>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Counts the general heap's allocations while on (the pooled objects do not come from it).
std::atomic<bool> gCounting{false};
// Made since the window opened; frees never lower this count or the byte count beside it.
std::atomic<long> gAllocations{0};
std::atomic<long> gAllocatedBytes{0};
// Net change over the window: a free subtracts even when its block was made before counting began.
std::atomic<long> gLiveAllocations{0};
std::atomic<long> gLiveBytes{0};

// Has to run before std::free, because malloc_usable_size reads the block. The 8 added bytes stand
// for malloc's header: with glibc on 64 bits, a 20-byte request has 24 usable bytes and counts as
// 32.
void CountFree(void* p) {
  if (p && gCounting.load(std::memory_order_relaxed)) {
    gLiveAllocations.fetch_sub(1, std::memory_order_relaxed);
    gLiveBytes.fetch_sub(static_cast<long>(malloc_usable_size(p)) + 8, std::memory_order_relaxed);
  }
}

}  // namespace

void* operator new(std::size_t size) {
  // malloc(0) may return null, which the next line would take for out of memory, so an empty
  // request asks for one byte.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (gCounting.load(std::memory_order_relaxed)) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    gAllocatedBytes.fetch_add(static_cast<long>(malloc_usable_size(p)) + 8, std::memory_order_relaxed);
    gLiveAllocations.fetch_add(1, std::memory_order_relaxed);
    gLiveBytes.fetch_add(static_cast<long>(malloc_usable_size(p)) + 8, std::memory_order_relaxed);
  }
  return p;
}
// Forwarding to the single-object form counts each array once.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  CountFree(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
// The size is dropped: counting asks malloc for the block's size on both sides, so a block adds
// and subtracts the same amount.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// Rounds up to a multiple of 8 up to 512 bytes and leaves larger sizes alone: 20 gives 24, 512
// stays 512, 513 stays 513.
std::size_t PoolBlock(std::size_t size) { return size > 512 ? size : (size + 7) / 8 * 8; }

// What one copy of the hair template is made of: the pooled objects by type, the pool
// blocks of their lists, and the general heap's allocations of one copy (vectors,
// strings, shared blocks).
void PrintUnitBreakdown(platform::Runtime& rt, const platform::SceneObject& unitTemplate, platform::Transform& parent) {
  std::printf("one hair unit, object by object (pool blocks of 8 B)\n");
  std::size_t pooled = PoolBlock(sizeof(platform::SceneObject));
  std::printf("  %-36s %4zu B  block %4zu B\n", "SceneObject", sizeof(platform::SceneObject), pooled);
  for (size_t i = 0; i < unitTemplate.ComponentCount(); ++i) {
    const platform::ComponentType& t = unitTemplate.ComponentAt(i).Type();
    pooled += PoolBlock(t.size);
    std::printf("  %-36s %4u B  block %4zu B\n", t.name.c_str(), t.size, PoolBlock(t.size));
  }
  std::printf("  %-36s            %4zu B in %zu objects\n", "pooled", pooled, unitTemplate.ComponentCount() + 1);
  constexpr int kCopies = 1000;
  gAllocations = gAllocatedBytes = gLiveAllocations = gLiveBytes = 0;
  const std::size_t pool0 = platform::detail::PoolBytesInUse();
  gCounting = true;
  for (int i = 0; i < kCopies; ++i) rt.Instantiate(unitTemplate, &parent);
  gCounting = false;
  const double poolPerCopy = double(platform::detail::PoolBytesInUse() - pool0) / kCopies;
  std::printf("  %-36s %6.1f B, of which lists (components, entity sets, strands) %5.1f B\n",
              "pool blocks per copy, kept", poolPerCopy, poolPerCopy - double(pooled));
  std::printf("  %-36s %6.1f allocations, %6.1f B (with malloc's header)\n", "general heap per copy, made",
              double(gAllocations) / kCopies, double(gAllocatedBytes) / kCopies);
  std::printf("  %-36s %6.1f allocations, %6.1f B\n", "general heap per copy, kept",
              double(gLiveAllocations) / kCopies, double(gLiveBytes) / kCopies);
}

// Resident bytes, and of them those backed by files (the program's code and data as
// they are first touched): the rest is the heap, stacks and other anonymous memory.
struct Resident {
  long all = 0;
  long fileBacked = 0;
};
Resident ResidentBytes() {
  std::ifstream f("/proc/self/statm");
  long size = 0, resident = 0, shared = 0;
  f >> size >> resident >> shared;
  return {resident * sysconf(_SC_PAGESIZE), shared * sysconf(_SC_PAGESIZE)};
}

long HeapBytes() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<long>(mi.uordblks + mi.hblkhd);
}
// Bytes the heap holds free (freed blocks it keeps for reuse, resident once touched).
long HeapFreeBytes() { return static_cast<long>(mallinfo2().fordblks); }

}  // namespace

int main(int argc, char** argv) {
  platform::log::SetConsoleLevel(platform::log::Level::Warning);
  const int hair = argc > 1 ? std::atoi(argv[1]) : 200000;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 300;
  const bool sameDensity = argc > 3 ? std::atoi(argv[3]) != 0 : false;
  GameCore::MatchConfig c;
  c.hairCount = hair;
  c.surface.radius = sameDensity ? std::sqrt(float(hair) / (4.0f * 3.14159265f * 7.2f)) : 12.0f;
  c.players.clear();
  c.players.push_back({"You", platform::Color::White(), true, 4.0f});
  for (int i = 1; i < 8; ++i) c.players.push_back({"Rival " + std::to_string(i), platform::Color::White(), false, 4.0f});

  platform::ManualWallClock wall;
  platform::RuntimeOptions o;
  o.seed = 1;
  o.wallClock = &wall;
  const Resident rss0 = ResidentBytes();
  const long heap0 = HeapBytes(), heapFree0 = HeapFreeBytes();
  const auto t0 = std::chrono::steady_clock::now();
  platform::Runtime rt(o);
  auto templates = GameCore::MatchTemplates::Make(c);
  GameCore::BuiltMatch built;
  rt.Catalog().Add("Match", [&](platform::Scene& s) { built = GameCore::BuildMatch(s, c, templates); });
  rt.LoadSceneNow("Match");
  auto frame = [&] {
    wall.AdvanceSeconds(1.0 / 60);
    rt.Tick(1.0f / 60);
  };
  frame();
  const auto t1 = std::chrono::steady_clock::now();
  frame();
  Templates::Observer::Instance().OnStartGame.Invoke();
  for (int i = 0; i < 30; ++i) frame();
  const Resident rss1 = ResidentBytes();
  const long heap1 = HeapBytes(), heapFree1 = HeapFreeBytes();
  const int units = GameCore::HairSiteCount(c.surface, hair);

  const platform::physics::WorldStats ws = rt.Service<platform::PhysicsService>().WorldOf(*rt.ActiveScene()).Stats();
  std::vector<bench::BareGrid::Body> bodies;
  platform::SceneObject& hairs = *built.hairs.Get();
  for (size_t i = 0; i < hairs.ChildCount(); ++i) {
    const platform::Vector3 p = hairs.ChildAt(i).GetTransform().Position();
    bodies.push_back({{p, c.hairRadius}, p - platform::Vector3(c.hairRadius), p + platform::Vector3(c.hairRadius)});
  }
  const double bare = static_cast<double>(bench::BareGrid(bodies, 0.5f).MemoryBytes());

  const auto t2 = std::chrono::steady_clock::now();
  CALLGRIND_START_INSTRUMENTATION;
  for (int i = 0; i < frames; ++i) frame();
  CALLGRIND_STOP_INSTRUMENTATION;
  const auto t3 = std::chrono::steady_clock::now();

  // After the timed frames: these copies join the scene while the match runs.
  platform::SceneObject& spare = rt.ActiveScene()->CreateObject("Spare units");
  PrintUnitBreakdown(rt, *templates.hair, spare.GetTransform());

  std::printf("%d hair units (%s)\n", units, sameDensity ? "the game's density" : "one planet of radius 12");
  std::printf("  process memory per unit (RSS growth)  %7.0f B\n", double(rss1.all - rss0.all) / units);
  std::printf("  heap in use per unit                  %7.0f B\n", double(heap1 - heap0) / units);
  std::printf("  RSS growth past the heap in use       %7.1f B: program pages first touched %5.1f B, heap kept free %5.1f B\n",
              double((rss1.all - rss0.all) - (heap1 - heap0)) / units,
              double(rss1.fileBacked - rss0.fileBacked) / units, double(heapFree1 - heapFree0) / units);
  std::printf("  physics world per unit                %7.1f B   bare hash grid of the same units %5.1f B\n",
              double(ws.staticBytes + ws.gridBytes) / units, bare / units);
  std::printf("  build and first frame                 %7.1f ms\n",
              std::chrono::duration<double, std::milli>(t1 - t0).count());
  std::printf("  frame (mean of %d)                    %7.1f us\n", frames,
              std::chrono::duration<double, std::micro>(t3 - t2).count() / frames);
}
