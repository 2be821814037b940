#pragma once
/// Paints the platform's UI model (platform/ui/draw_list.h) over the 3D frame with Dear
/// ImGui's draw lists: images as textured triangles (plain rectangles, the built-in vector
/// sprites "circle", "ring", "rounded", "star", "crown", or PNG pictures named by their
/// content path, see sprite_textures.h; clipped by their fill), texts with DejaVu Sans
/// (regular and bold), the joystick's ring and knob. Commands inside a clipping scroll
/// view are cut to its viewport.
///
/// The painter only paints: the UI model takes its pointer events from `InputState`.
/// ImGui's own widgets stay free for a debug overlay. Needs the window's GL context current
/// from construction to destruction; one painter at a time (ImGui's back end is global).

#include "frontend/input_translator.h"
#include "frontend/sprite_textures.h"
#include "platform/ui/draw_list.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ImDrawList;
struct ImFont;
struct ImGuiContext;

namespace platform {
class ContentLibrary;
class Runtime;
}

namespace frontend {

struct UiPainterOptions {
  /// Where DejaVuSans.ttf and DejaVuSans-Bold.ttf are; when they are missing, texts use
  /// ImGui's built-in font (and one warning says so).
  std::filesystem::path fontFolder = "/usr/share/fonts/truetype/dejavu";
  /// Glyph size in the font atlas, pixels; texts of other sizes are scaled from it.
  float atlasPixels = 64.0f;
};

struct UiPaintStats {
  int images = 0;
  int texts = 0;
  int64_t vertices = 0;
};

class UiPainter {
 public:
  /// Makes the ImGui context, its OpenGL back end, the font atlas and the sprite texture.
  explicit UiPainter(UiPainterOptions options = {});
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  /// Builds `runtime`'s draw list and paints it over the current framebuffer of `screen`
  /// pixels. Call in the draw phase, after the 3D renderer. Picture sprites are read from
  /// the runtime's content library.
  UiPaintStats Paint(platform::Runtime& runtime, IntSize screen);
  /// Paints a draw list built elsewhere (picture sprites from the content library of the
  /// last `Paint(runtime, …)`, if any).
  UiPaintStats Paint(const platform::ui::DrawList& list, IntSize screen);
  /// Picture files loaded so far (each once).
  size_t PicturesLoaded() const { return pictures_.Loaded(); }

  /// True when the DejaVu fonts were not found.
  bool UsingFallbackFont() const { return fallbackFont_; }
  /// Names of the built-in sprites.
  static const std::vector<std::string>& BuiltInSprites();

 private:
  struct SpriteRegion;
  const SpriteRegion* FindSprite(std::string_view name);
  void PaintImage(ImDrawList& list, const platform::ui::DrawList& source, const platform::ui::DrawCommand& c,
                  float screenHeight, UiPaintStats& stats);
  void PaintText(ImDrawList& list, const platform::ui::DrawList& source, const platform::ui::DrawCommand& c,
                 float screenHeight, UiPaintStats& stats);

  UiPainterOptions options_;
  ImGuiContext* context_ = nullptr;
  ImFont* regular_ = nullptr;
  ImFont* bold_ = nullptr;
  unsigned int spriteTexture_ = 0;
  bool fallbackFont_ = false;
  platform::ui::DrawList list_;
  std::vector<std::string> warnedSprites_;
  SpriteTextures pictures_;
  const platform::ContentLibrary* library_ = nullptr;  // of the runtime last painted
};

}  // namespace frontend
