#pragma once
/// Where a mesh renderer sits in its runtime's render registry (render_registry.h).
/// Kept by the renderer, written only by the registry.

#include <cstdint>

namespace platform {

class RenderBatch;
class RenderRegistry;

struct RenderSlot {
  RenderSlot() = default;
  /// A copied renderer (an instantiated template) starts outside every registry; it joins
  /// when it is enabled.
  RenderSlot(const RenderSlot&) {}
  RenderSlot& operator=(const RenderSlot&) { return *this; }

  /// The registry that draws the renderer (its batch's); null while it is not drawn.
  inline RenderRegistry* Registry() const;

  RenderBatch* batch = nullptr;  ///< null while the renderer is not drawn
  uint32_t index = 0;     ///< instance index in the batch
  bool queued = false;    ///< waiting in the registry's changed list
  bool animated = false;  ///< posed by an animator above it every frame
};

}  // namespace platform
