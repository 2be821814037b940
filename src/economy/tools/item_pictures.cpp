// shearball-item-pictures: draws the pictures of the shop's items and currencies.
//
//   shearball-item-pictures blade content/images/items/BladeGold.png --colors "#ffe9a0,#c08a20" --accent "#fff6d0"
//
// Every picture is drawn from shapes alone (no source image), 4×4 samples a pixel, with a
// transparent background, so the same arguments always give the same file. Kinds:
//   blade  a saw blade: colours = face (light, dark); accent = the ring round the hub
//   body   a round character: colours = body (lit, shaded)
//   coin   a coin with a star: colours = face, rim
//   gem    a cut gem: colours = light, dark
//   video  a video button: colours = top, bottom

#include <CLI/CLI.hpp>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// The clamp lets callers pass a `t` outside 0 to 1, as Body does when its light term reaches about
// 1.1. Alpha is blended too.
Rgba Mix(Rgba x, Rgba y, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
// Brightens or darkens the colour only. Channels are capped at 1 and alpha is kept.
Rgba Scale(Rgba c, float k) { return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a}; }
Rgba WithAlpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }
const Rgba kWhite{1, 1, 1, 1};
const Rgba kInk{0.08f, 0.07f, 0.1f, 1};

/// `src` over `dst`, straight alpha.
Rgba Over(Rgba dst, Rgba src) {
  // The source covers its share and the rest lets `dst` through: 0.5 over 0.5 gives 0.5 + 0.5 *
  // 0.5 = 0.75.
  const float a = src.a + dst.a * (1 - src.a);
  // Two fully transparent colours would otherwise divide by zero below.
  if (a <= 0) return {};
  // Weights each colour by how much of it shows, then divides by the total alpha to get back to
  // straight alpha.
  auto ch = [&](float s, float d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
  return {ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), a};
}

Rgba ParseColour(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') throw std::invalid_argument("a colour is written #rrggbb, not '" + text + "'");
  // The pairs start at 1, 3 and 5, just past the '#'. In "#ff8000" the middle pair is 128, which
  // becomes about 0.502.
  auto byte = [&](size_t at) { return static_cast<float>(std::stoi(text.substr(at, 2), nullptr, 16)) / 255.0f; };
  return {byte(1), byte(3), byte(5), 1};
}

struct P {
  float x, y;
};

// Even-odd test: each edge crossed by a ray going right from the point flips the answer. The
// outline closes itself, because `j` starts at the last corner. The first comparison also rules
// out level edges, so the division has no zero divisor.
bool InPolygon(const std::vector<P>& p, float x, float y) {
  bool inside = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) inside = !inside;
  return inside;
}

// Returns 2 * `points` corners that alternate between the two radii. With `turn` 0 the first is an
// outer tip pointing straight up (y grows downwards), and the rest follow clockwise. Five points
// give ten corners, 36 degrees apart.
std::vector<P> StarPoints(P c, float outer, float inner, int points, float turn) {
  std::vector<P> p;
  for (int i = 0; i < points * 2; ++i) {
    const float a = turn + kPi * static_cast<float>(i) / static_cast<float>(points);
    const float r = i % 2 == 0 ? outer : inner;
    p.push_back({c.x + r * std::sin(a), c.y - r * std::cos(a)});
  }
  return p;
}

/// A soft shadow under the picture.
Rgba Shadow(float x, float y) {
  const float dx = (x - 0.5f) / 0.3f, dy = (y - 0.9f) / 0.045f;
  // Below 1 inside an ellipse centred at (0.5, 0.9). The shadow is darkest in the middle, with
  // alpha 0.22, and fades to nothing at the border.
  const float d = dx * dx + dy * dy;
  return d < 1 ? Rgba{0, 0, 0, 0.22f * (1 - d)} : Rgba{};
}

// Each kind paints one sample at (x, y) in the unit square, y down. `c` holds the colours.
using Painter = std::function<Rgba(float, float)>;

Painter Blade(Rgba light, Rgba dark, Rgba accent) {
  return [=](float x, float y) {
    Rgba out = Shadow(x, y);
    const float dx = x - 0.5f, dy = y - 0.47f;
    const float r = std::hypot(dx, dy);
    const float a = std::atan2(dy, dx);
    constexpr int kTeeth = 12;
    // Twelve teeth share the full turn. Once the whole part is dropped, `f` runs from 0 to 1
    // within one tooth.
    float f = (a + kPi) / (2 * kPi) * kTeeth;
    f -= std::floor(f);
    // The radius falls from 0.435 at the start of a tooth to 0.35 at its end, passing about 0.371
    // halfway, and then jumps back out. That jump makes the saw shape.
    const float edge = 0.35f + 0.085f * (1 - f) * (1 - f);
    // Beyond the teeth and in the centre hole only the shadow shows.
    if (r > edge || r < 0.05f) return out;
    // Doubling the angle gives two bright bands on opposite sides of the blade.
    const float sheen = 0.5f + 0.5f * std::cos(2 * (a + 0.8f));
    Rgba face = Mix(light, dark, r / 0.44f);
    face = Scale(face, 0.85f + 0.35f * sheen);
    if (edge - r < 0.02f) face = Scale(dark, 0.8f);  // the cutting edge
    if (r > 0.215f && r < 0.25f) face = Scale(accent, 0.9f + 0.2f * sheen);
    // These tests run in order and a later one replaces the colour. The hub ends at 0.13, the ring
    // lies between 0.215 and 0.25, and the cutting edge starts no nearer than 0.33, so the three
    // do not overlap.
    if (r < 0.13f) face = Scale(Mix(dark, light, 0.3f), r < 0.085f ? 0.7f : 1.0f);
    return Over(out, face);
  };
}

Painter Body(Rgba lit, Rgba shade) {
  return [=](float x, float y) {
    Rgba out = Shadow(x, y);
    // Scaled so that the body's ellipse becomes a unit circle, which makes `d` < 1 the inside
    // test.
    const float dx = (x - 0.5f) / 0.37f, dy = (y - 0.53f) / 0.35f;
    const float d = dx * dx + dy * dy;
    if (d < 1) {
      // Treats the disc as the front of a unit sphere, so (dx, dy, nz) is the surface normal at
      // this sample.
      const float nz = std::sqrt(1 - d);
      const float lx = -0.45f, ly = -0.6f, lz = 0.66f;  // light from the top left
      const float diffuse = std::max(0.0f, dx * lx + dy * ly + nz * lz);
      // The 0.25 keeps some of the lit colour on the side turned away from the light.
      Rgba body = Mix(shade, lit, 0.25f + 0.85f * diffuse);
      // The half vector between the light and a viewer straight ahead at (0, 0, 1). It is not unit
      // length, hence the division by `hl`. The power of 40 keeps the highlight small: 0.95
      // already drops to about 0.13.
      const float hx = lx, hy = ly, hz = lz + 1;
      const float hl = std::hypot(hx, hy, hz);
      const float spec = std::pow(std::max(0.0f, (dx * hx + dy * hy + nz * hz) / hl), 40.0f);
      body = Mix(body, kWhite, spec * 0.6f);
      out = Over(out, body);
      for (float ex : {0.41f, 0.59f}) {
        const float wx = (x - ex) / 0.062f, wy = (y - 0.45f) / 0.08f;
        if (wx * wx + wy * wy < 1) out = Over(out, kWhite);
        // Both pupils sit slightly right of and below the eye centres, so the eyes look the same
        // way.
        const float px = (x - ex - 0.012f) / 0.032f, py = (y - 0.465f) / 0.04f;
        if (px * px + py * py < 1) out = Over(out, kInk);
      }
    }
    return out;
  };
}

Painter Coin(Rgba face, Rgba rim) {
  // Computed once per picture and captured by the painter, which runs for every sample.
  const std::vector<P> star = StarPoints({0.5f, 0.5f}, 0.2f, 0.085f, 5, 0.0f);
  return [=](float x, float y) {
    const float r = std::hypot(x - 0.5f, y - 0.5f);
    if (r > 0.44f) return Rgba{};
    // The rim is brighter at the top than at the bottom: the factor is about 1.13 at y = 0.06 and
    // 0.87 at y = 0.94.
    if (r > 0.37f) return Scale(rim, 0.85f + 0.3f * (0.5f - (y - 0.5f)));
    // The gradient spans the inner face, from 0.13 to 0.87, which is 0.5 plus and minus the rim's
    // inner radius of 0.37.
    Rgba c = Mix(Scale(face, 1.15f), face, (y - 0.13f) / 0.74f);
    if (InPolygon(star, x, y)) c = Scale(rim, 1.05f);
    const float shine = std::hypot(x - 0.36f, y - 0.33f);
    if (shine < 0.07f) c = Mix(c, kWhite, 0.45f * (1 - shine / 0.07f));
    return c;
  };
}

Painter Gem(Rgba light, Rgba dark) {
  const P t0{0.32f, 0.2f}, t1{0.5f, 0.2f}, t2{0.68f, 0.2f};
  const P g0{0.16f, 0.38f}, g1{0.33f, 0.38f}, g2{0.5f, 0.38f}, g3{0.67f, 0.38f}, g4{0.84f, 0.38f};
  const P culet{0.5f, 0.86f};
  struct Facet {
    std::vector<P> shape;
    float light;
  };
  // Five triangles form the upper band and four run down to `culet`. Neighbours use the same
  // corner points, so moving one corner moves every facet that meets there. `light` is the share
  // of the light colour.
  const std::vector<Facet> facets = {
      {{t0, g0, g1}, 0.55f},    {{t0, g1, t1}, 0.85f},    {{t1, g1, g3}, 1.0f},     {{t1, g3, t2}, 0.8f},
      {{t2, g3, g4}, 0.45f},    {{g0, g1, culet}, 0.35f}, {{g1, g2, culet}, 0.75f}, {{g2, g3, culet}, 0.6f},
      {{g3, g4, culet}, 0.25f},
  };
  const std::vector<P> sparkle = StarPoints({0.33f, 0.27f}, 0.075f, 0.014f, 4, 0.0f);
  return [=](float x, float y) {
    Rgba out = Shadow(x, y);
    for (const Facet& f : facets)
      if (InPolygon(f.shape, x, y)) out = Over(out, Mix(dark, light, f.light));
    // Painted after the facets so that it lies on top of them.
    if (InPolygon(sparkle, x, y)) out = Over(out, WithAlpha(kWhite, 0.9f));
    return out;
  };
}

Painter Video(Rgba top, Rgba bottom) {
  const std::vector<P> play = {{0.42f, 0.36f}, {0.42f, 0.64f}, {0.65f, 0.5f}};
  return [=](float x, float y) {
    Rgba out = Shadow(x, y);
    const float lo = 0.12f, hi = 0.88f, top_ = 0.22f, bot = 0.78f, rad = 0.12f;
    // The nearest point of the rectangle shrunk by `rad`. Staying within `rad` of it rounds the
    // corners: (0.12, 0.22) is about 0.17 from (0.24, 0.34) and falls outside, while (0.13, 0.5)
    // is 0.11 from (0.24, 0.5) and is inside.
    const float cx = std::clamp(x, lo + rad, hi - rad), cy = std::clamp(y, top_ + rad, bot - rad);
    if (x >= lo && x <= hi && y >= top_ && y <= bot && std::hypot(x - cx, y - cy) <= rad) {
      out = Over(out, Mix(top, bottom, (y - top_) / (bot - top_)));
      if (InPolygon(play, x, y)) out = Over(out, kWhite);
    }
    return out;
  };
}

std::vector<uint8_t> Render(const Painter& paint, int size) {
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
  constexpr int kSamples = 4;
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      float r = 0, g = 0, b = 0, a = 0;  // premultiplied sums
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at the centres of a 4 by 4 grid in the pixel, at 0.125, 0.375, 0.625 and
          // 0.875 of its width.
          const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples) / static_cast<float>(size);
          const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) / static_cast<float>(size);
          const Rgba c = paint(x, y);
          // Weighting by alpha keeps transparent samples from darkening the edges. With 8 of 16
          // samples opaque red, red is 8 / 8 = 1 and alpha is 8 / 16, so the pixel stays pure red
          // at half coverage.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      const float n = kSamples * kSamples;
      uint8_t* out = &pixels[(static_cast<size_t>(py) * size + px) * 4];
      auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      out[0] = byte(a > 0 ? r / a : 0);
      out[1] = byte(a > 0 ? g / a : 0);
      out[2] = byte(a > 0 ? b / a : 0);
      out[3] = byte(a / n);
    }
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"shearball-item-pictures: draws a picture of a shop item or a currency as a PNG file."};
  std::string kind, out, colours, accent = "#ffffff";
  int size = 128;
  app.add_option("kind", kind, "blade, body, coin, gem or video")->required()->check(CLI::IsMember({"blade", "body", "coin", "gem", "video"}));
  app.add_option("out", out, "The PNG file to write (its folder must exist)")->required();
  app.add_option("--colors", colours, "Two colours, #rrggbb,#rrggbb (see the kinds)")->required();
  app.add_option("--accent", accent, "A third colour (blade: the ring round the hub)")->capture_default_str();
  app.add_option("--size", size, "Width and height in pixels")->check(CLI::Range(16, 1024))->capture_default_str();
  // Returns from main on bad arguments and also after printing the help.
  CLI11_PARSE(app, argc, argv);
  try {
    std::vector<Rgba> c;
    std::stringstream list(colours);
    for (std::string one; std::getline(list, one, ',');) c.push_back(ParseColour(one));
    if (c.size() != 2) throw std::invalid_argument("--colors takes exactly two colours, found " + std::to_string(c.size()));
    // Parsed for every kind, so a malformed accent stops the run even where the painter does not
    // use it.
    const Rgba third = ParseColour(accent);
    // The parser has already limited `kind` to these five names, so exactly one of the tests sets
    // the painter.
    Painter paint;
    if (kind == "blade") paint = Blade(c[0], c[1], third);
    if (kind == "body") paint = Body(c[0], c[1]);
    if (kind == "coin") paint = Coin(c[0], c[1]);
    if (kind == "gem") paint = Gem(c[0], c[1]);
    if (kind == "video") paint = Video(c[0], c[1]);
    const std::vector<uint8_t> pixels = Render(paint, size);
    // Written next to the target and renamed, so a failed run leaves no half file.
    const std::string temporary = out + ".part";
    if (!stbi_write_png(temporary.c_str(), size, size, 4, pixels.data(), size * 4))
      throw std::runtime_error("cannot write '" + out + "' (does the folder exist?)");
    std::filesystem::rename(temporary, out);
  } catch (const std::exception& e) {
    std::cerr << "shearball-item-pictures: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
