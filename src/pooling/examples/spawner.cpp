/*
 * Two endless coroutines, each started from OnStart, share nothing but the pooler singleton. One
 * asks it for objects at random points around its own transform; the other reads the pooler's
 * holders and idle queues and writes one line per tag into a text. Both look the pooler up again
 * in each round instead of keeping a reference. A tag the pooler does not know ends in an
 * exception in either of them.
 */
#include "pooling/examples/spawner.h"

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "pooling/object_pooler.h"

#include <fmt/format.h>

namespace ObjectPooling {

SHEARBALL_COMPONENT(ObjectPooling::Spawner)
SHEARBALL_COMPONENT(ObjectPooling::PoolCounter)

namespace {
const platform::Quaternion kIdentity{1.0f, 0.0f, 0.0f, 0.0f};
}

void Spawner::OnStart() { StartRoutine(Spawn()); }

platform::Vector3 Spawner::RndPosition() {
  // Separate statements fix the order of the three draws, which the operands of a single
  // expression would not. For a spawner at (0, 1, 0), draws of 2, -3 and 1 give (1, 0, 0).
  platform::Random& random = GetRuntime()->GetRandom();
  const int32_t a = random.Range(-3, 3);
  const int32_t b = random.Range(-3, 3);
  const int32_t c = random.Range(-3, 3);
  return GetTransform().Position() + static_cast<float>(a) * platform::vec::Up +
         static_cast<float>(b) * platform::vec::Up + static_cast<float>(c) * platform::vec::Right;
}

platform::Routine Spawner::Spawn() {
  const platform::WaitForSeconds half{0.5f};
  const platform::WaitForSeconds whole{1.0f};
  co_await half;
  for (;;) {
    ObjectPooler::Instance().SpawnObject("1", RndPosition(), kIdentity);
    platform::log::Info("Spawned concrete object 1!");
    co_await half;
    ObjectPooler::Instance().SpawnObject("2", RndPosition(), kIdentity);
    platform::log::Info("Spawned concrete object 2!");
    co_await half;
    ObjectPooler::Instance().SpawnObject("3", RndPosition(), kIdentity);
    platform::log::Info("Spawned concrete object 3!");
    co_await whole;
    // Each pass draws a pool and a position of its own, so one pool can come up more than once.
    for (int i = 0; i < 3; ++i) ObjectPooler::Instance().SpawnRandomObject("cubes", RndPosition(), kIdentity);
    platform::log::Info("Spawned three random objects from group cubes!");
    co_await half;
  }
}

void PoolCounter::OnStart() { StartRoutine(Refresh()); }

platform::Routine PoolCounter::Refresh() {
  const platform::WaitForSeconds pause{0.25f};
  std::string lines;
  for (;;) {
    lines.clear();
    ObjectPooler& pooler = ObjectPooler::Instance();
    for (const std::string& tag : poolTags) {
      // Every object a pool made lives under its holder (until something re-parents it).
      size_t made = 0;
      // A holder is created with the first object its pool instantiates; until then the search
      // finds nothing and `made` stays 0.
      for (size_t i = 0; i < pooler.GetTransform().ChildCount(); ++i) {
        const platform::SceneObject& holder = pooler.GetTransform().Child(i).Owner();
        if (holder.GetName() == tag + "Pool") made = holder.ChildCount();
      }
      const size_t idle = pooler.IdleCount(tag);
      // The min keeps the unsigned subtraction from wrapping when idle objects were moved out of
      // the holder: 2 made and 3 idle give 0 out.
      lines += fmt::format("{}pool \"{}\": {} made, {} out, {} idle", lines.empty() ? "" : "\n", tag, made,
                           made - std::min(made, idle), idle);
    }
    if (platform::ui::Text* t = text.Get()) t->text = lines;
    co_await pause;
  }
}

void PoolCounter::VisitFields(platform::FieldVisitor& v) {
  v.Field("text", text);
  platform::VisitList(v, "poolTags", poolTags);
}

}  // namespace ObjectPooling
