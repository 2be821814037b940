// The UI painter.
//
// [SECTION] Built-in sprites
// [SECTION] Set-up
// [SECTION] Painting

#include "frontend/ui_painter.h"

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/serialization/content_library.h"

#include <GL/glew.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace frontend {

using platform::Vector2;
namespace ui = platform::ui;

// ---------------------------------------------------------------------------
// [SECTION] Built-in sprites
// ---------------------------------------------------------------------------

namespace {
constexpr int kSpriteTexels = 128;
constexpr float kBorder = 0.25f;  // "rounded": corner radius as a fraction of the sprite

struct Point {
  float x, y;
};

// Even-odd rule: a ray from (x, y) towards +x flips the answer at each edge it crosses. A
// horizontal edge fails the first test, so the division by the edge's height never sees zero.
bool InPolygon(const Point* p, size_t n, float x, float y) {
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++)
    if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) inside = !inside;
  return inside;
}

// Shapes in the unit square, y up; a texel's margin keeps the antialiased edge inside.
using Shape = bool (*)(float x, float y);
constexpr float kEdge = 1.5f / kSpriteTexels;
bool Circle(float x, float y) { return std::hypot(x - 0.5f, y - 0.5f) <= 0.5f - kEdge; }
bool Ring(float x, float y) {
  const float r = std::hypot(x - 0.5f, y - 0.5f);
  return r <= 0.5f - kEdge && r >= 0.41f;
}
bool Rounded(float x, float y) {
  // The corner's centre lies at lo + r = kBorder = 0.25, which is also where PaintImage cuts its
  // nine slices: the whole arc stays in the corner slices, and the slices between them stretch
  // only straight edges.
  const float lo = kEdge, hi = 1.0f - kEdge, r = kBorder - kEdge;
  const float cx = std::clamp(x, lo + r, hi - r), cy = std::clamp(y, lo + r, hi - r);
  return x >= lo && x <= hi && y >= lo && y <= hi && std::hypot(x - cx, y - cy) <= r;
}
bool Star(float x, float y) {
  std::array<Point, 10> p{};
  for (int i = 0; i < 10; ++i) {
    // Ten points 36° apart, starting at 90° so that one tip points straight up; even points are
    // the tips, odd ones the notches at radius 0.2.
    const float a = std::numbers::pi_v<float> * (0.5f + 0.2f * static_cast<float>(i));
    const float r = (i % 2 == 0 ? 0.5f - kEdge : 0.2f);
    p[static_cast<size_t>(i)] = {0.5f + r * std::cos(a), 0.5f + r * std::sin(a)};
  }
  return InPolygon(p.data(), p.size(), x, y);
}
bool Crown(float x, float y) {
  static constexpr Point p[] = {{0.1f, 0.15f}, {0.9f, 0.15f}, {0.96f, 0.82f}, {0.72f, 0.5f},
                                {0.5f, 0.92f}, {0.28f, 0.5f}, {0.04f, 0.82f}};
  return InPolygon(p, std::size(p), x, y);
}

struct SpriteDef {
  const char* name;
  Shape shape;
};
constexpr SpriteDef kSprites[] = {
    {"circle", Circle}, {"ring", Ring}, {"rounded", Rounded}, {"star", Star}, {"crown", Crown}};

ImU32 ToImColor(const platform::Color& c) {
  // Clamped before scaling, so 1.3 gives 255 instead of spilling into the neighbouring channel;
  // 0.5 gives 127.5 and rounds to 128.
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}
}  // namespace

struct UiPainter::SpriteRegion {
  std::string name;
  Vector2 uvMin, uvMax;
  bool nineSlice = false;
};

const std::vector<std::string>& UiPainter::BuiltInSprites() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const SpriteDef& s : kSprites) n.emplace_back(s.name);
    return n;
  }();
  return names;
}

namespace {
// The regions of the sprite atlas, in the order of kSprites: one row of squares.
std::vector<std::pair<Vector2, Vector2>> SpriteUvs() {
  std::vector<std::pair<Vector2, Vector2>> uvs;
  const auto count = static_cast<float>(std::size(kSprites));
  // Each region is drawn in by half a texel, so that linear filtering at full size does not mix in
  // the neighbouring sprite. With five sprites the atlas is 640 texels wide and the inset is 0.5 /
  // 640 across and 0.5 / 128 up.
  const float halfTexel = 0.5f / (kSpriteTexels * count), halfRow = 0.5f / kSpriteTexels;
  for (size_t i = 0; i < std::size(kSprites); ++i) {
    const float u0 = static_cast<float>(i) / count, u1 = static_cast<float>(i + 1) / count;
    uvs.push_back({{u0 + halfTexel, halfRow}, {u1 - halfTexel, 1.0f - halfRow}});
  }
  return uvs;
}
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Set-up
// ---------------------------------------------------------------------------

UiPainter::UiPainter(UiPainterOptions options) : options_(std::move(options)) {
  IMGUI_CHECKVERSION();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the painter is stored
  io.LogFilename = nullptr;

  const auto regular = options_.fontFolder / "DejaVuSans.ttf";
  const auto bold = options_.fontFolder / "DejaVuSans-Bold.ttf";
  std::error_code ec;
  // Both files are checked first because ImGui asserts on a font file it cannot open. One missing
  // file is enough to drop to the built-in font for both weights, so regular and bold never come
  // from different families.
  if (std::filesystem::is_regular_file(regular, ec) && std::filesystem::is_regular_file(bold, ec)) {
    regular_ = io.Fonts->AddFontFromFileTTF(regular.string().c_str(), options_.atlasPixels);
    bold_ = io.Fonts->AddFontFromFileTTF(bold.string().c_str(), options_.atlasPixels);
  }
  if (!regular_ || !bold_) {
    platform::log::Warning("UI fonts not found in '{}' (DejaVuSans.ttf, DejaVuSans-Bold.ttf): texts use ImGui's built-in font",
                           options_.fontFolder.string());
    io.Fonts->Clear();
    regular_ = bold_ = io.Fonts->AddFontDefault();
    fallbackFont_ = true;
  }
#ifdef __EMSCRIPTEN__
  constexpr const char* kGlslVersion = "#version 300 es";  // WebGL2
#else
  constexpr const char* kGlslVersion = "#version 330 core";
#endif
  if (!ImGui_ImplOpenGL3_Init(kGlslVersion)) {
    // The destructor does not run when a constructor throws, so the context is released here and
    // the caller's one made current again.
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous);
    throw std::runtime_error("UI painter: ImGui's OpenGL 3 back end could not start");
  }

  // The sprites: white with the shape's coverage as alpha, 4×4 samples a texel.
  const int width = kSpriteTexels * static_cast<int>(std::size(kSprites));
  // Colour stays white in every texel, also outside the shape, and only alpha is written below:
  // the vertex colour then tints the sprite, and filtering at the edge brings in no dark fringe.
  std::vector<uint8_t> texels(static_cast<size_t>(width) * kSpriteTexels * 4, 255);
  for (size_t s = 0; s < std::size(kSprites); ++s)
    for (int ty = 0; ty < kSpriteTexels; ++ty)
      for (int tx = 0; tx < kSpriteTexels; ++tx) {
        int inside = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            inside += kSprites[s].shape((tx + (sx + 0.5f) / 4.0f) / kSpriteTexels, (ty + (sy + 0.5f) / 4.0f) / kSpriteTexels);
        // Row 0 is the bottom (texture v = 0), like the UI model's y.
        const size_t at = (static_cast<size_t>(ty) * width + s * kSpriteTexels + static_cast<size_t>(tx)) * 4;
        // 16 of 16 samples inside give 255, 8 give 127. The sprites stand side by side in one row:
        // for s = 2, tx = 5, ty = 0 the texel is 261, so its alpha is byte 1047.
        texels[at + 3] = static_cast<uint8_t>(inside * 255 / 16);
      }
  GLint previousTexture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  glGenTextures(1, &spriteTexture_);
  glBindTexture(GL_TEXTURE_2D, spriteTexture_);
  // This filter reads the mipmap levels, so the texture is incomplete until glGenerateMipmap below
  // has filled them.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, kSpriteTexels, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
}

UiPainter::~UiPainter() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  // The back end keeps its data in the current ImGui context, so the painter's own must be
  // selected before the shutdown, and the shutdown must come before the context is destroyed. If
  // the painter's context was the current one already, null is set afterwards instead of a
  // dangling pointer.
  ImGui::SetCurrentContext(context_);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(context_);
  ImGui::SetCurrentContext(previous == context_ ? nullptr : previous);
  if (spriteTexture_) glDeleteTextures(1, &spriteTexture_);
}

const UiPainter::SpriteRegion* UiPainter::FindSprite(std::string_view name) {
  // Built once and shared by all painters, so the returned pointers stay valid. The texture handle
  // is not part of it, since each painter uploads its own atlas.
  static const std::vector<SpriteRegion> regions = [] {
    std::vector<SpriteRegion> r;
    const auto uvs = SpriteUvs();
    for (size_t i = 0; i < std::size(kSprites); ++i)
      r.push_back({kSprites[i].name, uvs[i].first, uvs[i].second, std::string_view(kSprites[i].name) == "rounded"});
    return r;
  }();
  for (const SpriteRegion& r : regions)
    if (r.name == name) return &r;
  return nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] Painting
// ---------------------------------------------------------------------------

UiPaintStats UiPainter::Paint(platform::Runtime& runtime, IntSize screen) {
  // Kept for PaintImage, which looks up PNG names in it. A draw list handed directly to the other
  // overload is painted with whatever library was set here last.
  library_ = runtime.FindService<platform::ContentLibrary>();
  ui::BuildDrawList(runtime, list_);
  return Paint(list_, screen);
}

UiPaintStats UiPainter::Paint(const ui::DrawList& source, IntSize screen) {
  UiPaintStats stats;
  if (source.Empty() || screen.width <= 0 || screen.height <= 0) return stats;
  // The painter's context stays current after the call, so a caller that uses ImGui itself must
  // select its own again. The early return above leaves the current context alone.
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(screen.width), static_cast<float>(screen.height));
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  // ImGui insists on a positive time step between frames; a fixed one will do, as nothing drawn
  // here depends on it.
  io.DeltaTime = 1.0f / 60.0f;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ImDrawList& list = *ImGui::GetBackgroundDrawList();
  // The UI model has y up and ImGui y down, so y becomes height - y and a rectangle's max.y gives
  // its top edge. On a screen 600 high, a clip from y = 100 to 300 becomes 300 to 500.
  const auto height = static_cast<float>(screen.height);
  for (const ui::DrawCommand& c : source.Commands()) {
    // A scroll view's content shows only inside its viewport (a scissor per clip).
    if (c.clipped) list.PushClipRect(ImVec2(c.clip.min.x, height - c.clip.max.y), ImVec2(c.clip.max.x, height - c.clip.min.y), true);
    if (c.kind == ui::DrawKind::Image) {
      PaintImage(list, source, c, height, stats);
    } else {
      PaintText(list, source, c, height, stats);
    }
    if (c.clipped) list.PopClipRect();
  }
  stats.vertices = list.VtxBuffer.Size;
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  return stats;
}

void UiPainter::PaintImage(ImDrawList& list, const ui::DrawList& source, const ui::DrawCommand& c, float screenHeight,
                           UiPaintStats& stats) {
  const std::string_view name = source.SpriteOf(c);
  // Built-in names win over picture files. If neither lookup gives a sprite, the pointer stays
  // null and the image is drawn as an untextured shape in its colour.
  const SpriteRegion* sprite = name.empty() ? nullptr : FindSprite(name);
  unsigned int texture = spriteTexture_;
  float aspect = 1.0f;  // width / height of the sprite
  SpriteRegion picture;
  if (!sprite && SpriteTextures::IsPictureFile(name)) {
    // A picture file: the whole texture; one that cannot be used was reported by the loader.
    if (const SpriteTexture* t = pictures_.Find(name, library_)) {
      picture.uvMin = Vector2(0.0f);
      picture.uvMax = Vector2(1.0f);
      sprite = &picture;
      texture = t->texture;
      aspect = static_cast<float>(t->width) / static_cast<float>(t->height);
    }
  } else if (!name.empty() && !sprite &&
             std::find(warnedSprites_.begin(), warnedSprites_.end(), name) == warnedSprites_.end()) {
    // Remembered so that a name is reported once and not on every frame.
    warnedSprites_.emplace_back(name);
    platform::log::Warning("UI sprite '{}' is not one the painter knows (circle, ring, rounded, star, crown, or a "
                           "PNG file of the content): painted as a plain rectangle",
                           name);
  }
  ui::Rect rect = c.placement.rect;
  // The height test guards the division below. For a square sprite, a 200 × 100 rectangle is too
  // wide (2 > 1) and becomes 100 × 100 about the same centre; a picture of aspect 2 in 100 × 100
  // becomes 100 × 50.
  if (sprite && c.preserveAspect && rect.Height() > 0.0f) {
    // The largest rectangle of the sprite's shape in the middle (built-in sprites are square).
    Vector2 size = rect.Size();
    if (size.x / size.y > aspect) {
      size.x = size.y * aspect;
    } else {
      size.y = size.x / aspect;
    }
    const Vector2 centre = rect.Center();
    rect = {centre - size * 0.5f, centre + size * 0.5f};
  }
  // Must come before the texture is pushed, so that push and pop stay paired, and before uvOf,
  // which divides by the size.
  if (rect.Width() <= 0.0f || rect.Height() <= 0.0f) return;
  const ImU32 colour = ToImColor(c.color);
  const auto toIm = [&](Vector2 unturned) {
    const Vector2 s = c.placement.ToScreen(unturned);
    return ImVec2(s.x, screenHeight - s.y);
  };
  // A white texel of the font atlas, which is the texture bound by default: plain shapes need no
  // texture change and can share a draw call with text.
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  // Texture coordinates come from the position before the turn, so the picture turns with its
  // rectangle, and a partly filled image shows the matching part of the picture rather than a
  // squeezed whole. In a rectangle from x = 100 to 300, a point at 150 lies a quarter of the way
  // across the region.
  const auto uvOf = [&](Vector2 unturned) {
    if (!sprite) return white;
    const Vector2 t = (unturned - rect.min) / rect.Size();
    return ImVec2(sprite->uvMin.x + t.x * (sprite->uvMax.x - sprite->uvMin.x), sprite->uvMin.y + t.y * (sprite->uvMax.y - sprite->uvMin.y));
  };
  if (sprite) list.PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)));

  // Filled images skip the slicing and take the other branch, where the whole sprite is stretched
  // over the rectangle before it is cut.
  if (sprite && sprite->nineSlice && c.imageType == ui::ImageType::Simple) {
    // Corners keep their shape however the panel is stretched.
    const float border = std::min(rect.Width(), rect.Height()) * kBorder;
    const float xs[4] = {rect.min.x, rect.min.x + border, rect.max.x - border, rect.max.x};
    const float ys[4] = {rect.min.y, rect.min.y + border, rect.max.y - border, rect.max.y};
    const float du = (sprite->uvMax.x - sprite->uvMin.x) * kBorder, dv = (sprite->uvMax.y - sprite->uvMin.y) * kBorder;
    const float us[4] = {sprite->uvMin.x, sprite->uvMin.x + du, sprite->uvMax.x - du, sprite->uvMax.x};
    const float vs[4] = {sprite->uvMin.y, sprite->uvMin.y + dv, sprite->uvMax.y - dv, sprite->uvMax.y};
    // Nine quads of two triangles share a 4 × 4 grid of vertices. PrimReserve grows the buffers by
    // exactly these counts, so the loops below must write 54 indices and 16 vertices, no more and
    // no fewer.
    list.PrimReserve(9 * 6, 16);
    // Read after PrimReserve, which may start a new vertex offset and reset the count, and before
    // PrimWriteVtx, which advances it.
    const auto base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) list.PrimWriteVtx(toIm({xs[i], ys[j]}), ImVec2(us[i], vs[j]), colour);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        // Grid vertices are numbered in rows of four, so the one above a is a + 4. The cell j = 1,
        // i = 2 has a = base + 6 and the triangles 6, 7, 11 and 6, 11, 10 relative to base.
        const auto a = static_cast<ImDrawIdx>(base + j * 4 + i);
        const ImDrawIdx quad[6] = {a, static_cast<ImDrawIdx>(a + 1), static_cast<ImDrawIdx>(a + 5),
                                   a, static_cast<ImDrawIdx>(a + 5), static_cast<ImDrawIdx>(a + 4)};
        for (ImDrawIdx q : quad) list.PrimWriteIdx(q);
      }
  } else {
    const ui::FillShape shape = c.imageType == ui::ImageType::Filled
                                    ? ui::ComputeFill(rect, c.fillMethod, c.fillOrigin, c.fillAmount, c.fillClockwise)
                                    : ui::WholeRect(rect);
    // The outline is drawn as a fan around its first point, so each point must be visible from
    // that one within the shape. Five points make three triangles and nine indices. With fewer
    // than three points nothing is written, though the image still counts in the statistics.
    if (shape.count >= 3) {
      list.PrimReserve((shape.count - 2) * 3, shape.count);
      const auto base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
      for (int i = 0; i < shape.count; ++i) list.PrimWriteVtx(toIm(shape.points[i]), uvOf(shape.points[i]), colour);
      for (int i = 1; i + 1 < shape.count; ++i) {
        list.PrimWriteIdx(base);
        list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
      }
    }
  }
  if (sprite) list.PopTextureID();
  ++stats.images;
}

void UiPainter::PaintText(ImDrawList& list, const ui::DrawList& source, const ui::DrawCommand& c, float screenHeight,
                          UiPaintStats& stats) {
  const std::string_view text = source.TextOf(c);
  if (text.empty() || c.fontSize <= 0.0f) return;
  ImFont* font = c.bold ? bold_ : regular_;
  const float size = c.fontSize;
  const ui::Rect& r = c.placement.rect;
  int lines = 1;
  // A newline at the end counts as one more, empty line, and shifts middle and bottom alignment
  // accordingly.
  for (char ch : text) lines += ch == '\n' ? 1 : 0;
  const float blockHeight = size * static_cast<float>(lines);
  // Top of the block in ImGui's frame (y down from the top of the screen).
  float top = screenHeight - r.max.y;
  // In a rectangle 100 high, a block of 40 moves down by 30 for the middle and by 60 for the
  // bottom. A block taller than the rectangle gives a negative shift: it sticks out evenly at both
  // ends, or only at the top.
  if (c.verticalAlign == ui::VerticalAlign::Middle) top += (r.Height() - blockHeight) * 0.5f;
  if (c.verticalAlign == ui::VerticalAlign::Bottom) top += r.Height() - blockHeight;
  const ImU32 colour = ToImColor(c.color);
  // An index and not a pointer, because AddText can reallocate the vertex buffer.
  const int firstVertex = list.VtxBuffer.Size;
  const char* begin = text.data();
  const char* const end = text.data() + text.size();
  for (int line = 0; line < lines; ++line) {
    const char* stop = std::find(begin, end, '\n');
    // The huge maximum width and the wrap width of 0 switch off clipping and wrapping, so a line
    // is measured whole, just as AddText draws it below.
    const float width = font->CalcTextSizeA(size, 1e9f, 0.0f, begin, stop).x;
    float left = r.min.x;
    if (c.horizontalAlign == ui::HorizontalAlign::Center) left += (r.Width() - width) * 0.5f;
    if (c.horizontalAlign == ui::HorizontalAlign::Right) left += r.Width() - width;
    list.AddText(font, size, ImVec2(left, top + size * static_cast<float>(line)), colour, begin, stop);
    // find returns end when no newline is left; stepping past it would move begin beyond the text.
    if (stop == end) break;
    begin = stop + 1;
  }
  // AddText lays out upright text only, so the vertices it has just added are turned afterwards.
  // Starting at firstVertex leaves earlier commands in the same buffer untouched.
  if (c.placement.rotation != 0.0f) {
    // Turn the glyphs about the pivot; y points down here, so the turn is mirrored.
    const float cs = std::cos(-c.placement.rotation), sn = std::sin(-c.placement.rotation);
    // The pivot is flipped like the glyphs. With a rotation of 90°, cs = 0 and sn = -1, so a
    // vertex 10 to the right of the pivot lands 10 above it: counter-clockwise on screen, as in a
    // frame with y up.
    const ImVec2 pivot(c.placement.pivot.x, screenHeight - c.placement.pivot.y);
    for (int i = firstVertex; i < list.VtxBuffer.Size; ++i) {
      ImVec2& p = list.VtxBuffer[i].pos;
      const float dx = p.x - pivot.x, dy = p.y - pivot.y;
      p = ImVec2(pivot.x + dx * cs - dy * sn, pivot.y + dx * sn + dy * cs);
    }
  }
  ++stats.texts;
}

}  // namespace frontend
