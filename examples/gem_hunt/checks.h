#pragma once
// Editor-set numbers feed arithmetic, so each is checked when its component is created.

#include "platform/log/log.h"
#include "platform/scene/scene_object.h"

namespace GemHunt {

/// `value` when it lies in [min, max]; otherwise an error naming the component, its object
/// and the field, and `fallback`.
template <class T>
T InRange(const platform::Component& c, const char* field, T value, T min, T max, T fallback) {
  if (value >= min && value <= max) return value;
  platform::log::Error("{} on '{}': {} is {}, outside {}..{}; {} is used", c.Type().name,
                       c.GetSceneObject().GetName().Str(), field, value, min, max, fallback);
  return fallback;
}

}  // namespace GemHunt
