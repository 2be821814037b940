// Procedural closed meshes.
//
// [SECTION] Parameter checks
// [SECTION] Geodesic sphere (sphere, ellipsoid, blob)
// [SECTION] Gradient noise (blob)
// [SECTION] Rounded box (rounded box, capsule)
// [SECTION] Torus
// [SECTION] Public builders and counts

#include "platform/mesh/procedural.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace platform::meshes {
namespace {

using std::numbers::pi;

//----------------------------------------------------------------------------------------
// [SECTION] Parameter checks
//----------------------------------------------------------------------------------------

[[noreturn]] void Fail(const char* generator, const std::string& what) {
  throw std::invalid_argument(fmt::format("meshes::{}: {}", generator, what));
}

void RequirePositive(const char* generator, const char* name, float value) {
  if (!(value > 0.0f) || !std::isfinite(value)) {
    Fail(generator, fmt::format("{} must be positive and finite, got {}", name, value));
  }
}

void RequireDetail(const char* generator, int detail, int min, int max) {
  if (detail < min || detail > max) {
    Fail(generator, fmt::format("detail must be in {}..{}, got {}", min, max, detail));
  }
}

void RequirePositive(const char* generator, const char* name, const Vector3& v) {
  static constexpr const char* kAxis[] = {"x", "y", "z"};
  for (int a = 0; a < 3; ++a) {
    RequirePositive(generator, fmt::format("{}.{}", name, kAxis[a]).c_str(), v[a]);
  }
}

//----------------------------------------------------------------------------------------
// [SECTION] Geodesic sphere
//----------------------------------------------------------------------------------------

MeshCounts GeodesicCounts(int detail) {
  const auto f = static_cast<size_t>(detail);
  return {10 * f * f + 2, 20 * f * f};
}

// Unit sphere from an icosahedron with `f` segments per edge. Positions double as the
// normals. Vertex order: the 12 corners, then the inner points of each of the 30 edges,
// then the inner points of each of the 20 faces.
Mesh GeodesicUnitSphere(int f) {
  using D3 = glm::dvec3;
  const double g = (1.0 + std::sqrt(5.0)) / 2.0;
  std::array<D3, 12> corner = {D3{-1, g, 0},  D3{1, g, 0},  D3{-1, -g, 0}, D3{1, -g, 0}, D3{0, -1, g},  D3{0, 1, g},
                               D3{0, -1, -g}, D3{0, 1, -g}, D3{g, 0, -1},  D3{g, 0, 1},  D3{-g, 0, -1}, D3{-g, 0, 1}};
  for (D3& c : corner) c = glm::normalize(c);
  std::array<std::array<uint32_t, 3>, 20> face = {{{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                                   {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                                   {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                                   {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}}};
  for (auto& t : face) {
    const D3 n = glm::cross(corner[t[1]] - corner[t[0]], corner[t[2]] - corner[t[0]]);
    if (glm::dot(n, corner[t[0]] + corner[t[1]] + corner[t[2]]) < 0.0) std::swap(t[1], t[2]);
  }
  // The 30 edges, each stored once from its lower to its higher corner.
  std::array<std::pair<uint32_t, uint32_t>, 30> edge{};
  std::array<std::array<int, 12>, 12> edgeOf{};
  for (auto& row : edgeOf) row.fill(-1);
  int edgeCount = 0;
  for (const auto& t : face) {
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = std::min(t[k], t[(k + 1) % 3]), b = std::max(t[k], t[(k + 1) % 3]);
      if (edgeOf[a][b] >= 0) continue;
      edgeOf[a][b] = edgeOf[b][a] = edgeCount;
      edge[edgeCount++] = {a, b};
    }
  }

  const MeshCounts counts = GeodesicCounts(f);
  const size_t edgeBase = 12;
  const size_t faceBase = edgeBase + 30 * static_cast<size_t>(f - 1);
  const size_t innerPerFace = static_cast<size_t>(f - 1) * static_cast<size_t>(std::max(f - 2, 0)) / 2;

  // Every icosahedron edge spans the same angle. Weighting the corners by sin(w·angle)
  // instead of w spreads points evenly along great circles (exact slerp on the edges),
  // which removes the 2× area crowding flat subdivision shows near the corners.
  // Weights are multiples of 1/f (passed as multiples), so their sines come from a table.
  const double angle = std::acos(glm::dot(corner[face[0][0]], corner[face[0][1]]));
  std::vector<double> sine(static_cast<size_t>(f) + 1);
  for (int k = 0; k <= f; ++k) sine[k] = std::sin(angle * k / f);
  auto spherical = [&](int wa, const D3& a, int wb, const D3& b, int wc, const D3& c) {
    return Vector3(glm::normalize(sine[wa] * a + sine[wb] * b + sine[wc] * c));
  };

  Mesh mesh;
  mesh.positions.resize(counts.vertices);
  for (int c = 0; c < 12; ++c) mesh.positions[c] = Vector3(corner[c]);
  for (int e = 0; e < 30; ++e) {
    for (int t = 1; t < f; ++t) {
      mesh.positions[edgeBase + e * static_cast<size_t>(f - 1) + (t - 1)] =
          spherical(f - t, corner[edge[e].first], t, corner[edge[e].second], 0, corner[0]);
    }
  }

  // Lattice point (i, j) of a face (a, b, c): i steps from a towards b, j towards c.
  auto onEdge = [&](uint32_t from, uint32_t to, int step) -> uint32_t {
    if (step == 0) return from;
    if (step == f) return to;
    const int e = edgeOf[from][to];
    const int t = from < to ? step : f - step;
    return static_cast<uint32_t>(edgeBase + e * static_cast<size_t>(f - 1) + (t - 1));
  };
  auto rowStart = [&](int j) {  // first inner index of row j (j ≥ 1) within a face
    return static_cast<size_t>(j - 1) * (f - 1) - static_cast<size_t>(j - 1) * j / 2;
  };
  auto latticeId = [&](size_t faceIndex, int i, int j) -> uint32_t {
    const auto& t = face[faceIndex];
    if (j == 0) return onEdge(t[0], t[1], i);
    if (i == 0) return onEdge(t[0], t[2], j);
    if (i + j == f) return onEdge(t[1], t[2], j);
    return static_cast<uint32_t>(faceBase + faceIndex * innerPerFace + rowStart(j) + (i - 1));
  };

  mesh.indices.reserve(counts.triangles * 3);
  for (size_t fi = 0; fi < 20; ++fi) {
    const D3 &a = corner[face[fi][0]], &b = corner[face[fi][1]], &c = corner[face[fi][2]];
    for (int j = 1; j < f - 1; ++j) {
      for (int i = 1; i + j < f; ++i) {
        mesh.positions[latticeId(fi, i, j)] = spherical(f - i - j, a, i, b, j, c);
      }
    }
    for (int j = 0; j < f; ++j) {
      for (int i = 0; i + j < f; ++i) {
        const uint32_t p = latticeId(fi, i, j), q = latticeId(fi, i + 1, j), r = latticeId(fi, i, j + 1);
        mesh.indices.insert(mesh.indices.end(), {p, q, r});
        if (i + j + 1 < f) {
          mesh.indices.insert(mesh.indices.end(), {q, latticeId(fi, i + 1, j + 1), r});
        }
      }
    }
  }
  mesh.normals = mesh.positions;
  return mesh;
}

//----------------------------------------------------------------------------------------
// [SECTION] Gradient noise
//----------------------------------------------------------------------------------------

uint64_t SplitMix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Gradient noise on a lattice with the twelve edge-direction gradients of a cube and
// quintic fades. Its own permutation and shuffle (not <random>'s distributions, which
// differ between standard libraries) so a seed gives the same lumps everywhere.
class GradientNoise {
 public:
  explicit GradientNoise(uint64_t seed) {
    uint64_t state = seed;
    std::array<uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
    for (int i = 255; i > 0; --i) std::swap(p[i], p[SplitMix64(state) % static_cast<uint64_t>(i + 1)]);
    for (int i = 0; i < 512; ++i) perm_[i] = p[i & 255];
    for (double& o : offset_) o = static_cast<double>(SplitMix64(state) >> 11) * 0x1.0p-53 * 256.0;
  }

  /// Noise at `x` (shifted by the seed's offset), in [−1, 1].
  double operator()(const glm::dvec3& x) const {
    const glm::dvec3 q = x + glm::dvec3(offset_[0], offset_[1], offset_[2]);
    const glm::dvec3 cell = glm::floor(q);
    const glm::dvec3 f = q - cell;
    const int X = Wrap(cell.x), Y = Wrap(cell.y), Z = Wrap(cell.z);
    const glm::dvec3 w{Fade(f.x), Fade(f.y), Fade(f.z)};
    const int A = perm_[X] + Y, AA = perm_[A] + Z, AB = perm_[A + 1] + Z;
    const int B = perm_[X + 1] + Y, BA = perm_[B] + Z, BB = perm_[B + 1] + Z;
    const double x0 = Mix(Grad(perm_[AA], f.x, f.y, f.z), Grad(perm_[BA], f.x - 1, f.y, f.z), w.x);
    const double x1 = Mix(Grad(perm_[AB], f.x, f.y - 1, f.z), Grad(perm_[BB], f.x - 1, f.y - 1, f.z), w.x);
    const double x2 = Mix(Grad(perm_[AA + 1], f.x, f.y, f.z - 1), Grad(perm_[BA + 1], f.x - 1, f.y, f.z - 1), w.x);
    const double x3 =
        Mix(Grad(perm_[AB + 1], f.x, f.y - 1, f.z - 1), Grad(perm_[BB + 1], f.x - 1, f.y - 1, f.z - 1), w.x);
    const double v = Mix(Mix(x0, x1, w.y), Mix(x2, x3, w.y), w.z) / kBound;
    // kBound is a sampled maximum; the clamp covers the sliver up to the true one, so
    // "amplitude < radius keeps the radius positive" holds unconditionally.
    return std::clamp(v, -1.0, 1.0);
  }

 private:
  // The largest |noise| these gradients allow: |g·d| is at most the sum of the two
  // largest components of d, and the fade-weighted sum of that over a cell's corners
  // peaks at 1.0363 (sampled on a 200³ grid).
  static constexpr double kBound = 1.0364;

  // Lattice coordinate modulo 256, without an integer cast that could overflow.
  static int Wrap(double c) {
    const double m = std::fmod(c, 256.0);
    return static_cast<int>(m < 0.0 ? m + 256.0 : m) & 255;
  }
  static double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
  static double Mix(double a, double b, double t) { return a + t * (b - a); }
  static double Grad(int hash, double x, double y, double z) {
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
  }

  std::array<int, 512> perm_{};
  std::array<double, 3> offset_{};
};

//----------------------------------------------------------------------------------------
// [SECTION] Rounded box
//----------------------------------------------------------------------------------------

// A box of half extents `inner` grown by `radius` in every direction.
struct RoundedBoxShape {
  glm::dvec3 inner;  // ≥ 0 per axis
  double radius;     // > 0
  std::array<int, 3> segments;
};

RoundedBoxShape MakeRoundedBoxShape(const glm::dvec3& inner, double radius, int detail) {
  RoundedBoxShape s{inner, radius, {}};
  double profile[3];
  for (int a = 0; a < 3; ++a) profile[a] = 2.0 * inner[a] + pi / 2.0 * radius;
  const double longest = std::max({profile[0], profile[1], profile[2]});
  for (int a = 0; a < 3; ++a) {
    s.segments[a] =
        profile[a] == longest ? detail : std::max(2, static_cast<int>(std::lround(detail * profile[a] / longest)));
  }
  return s;
}

MeshCounts RoundedBoxCounts(const RoundedBoxShape& s) {
  const auto nx = static_cast<size_t>(s.segments[0]), ny = static_cast<size_t>(s.segments[1]),
             nz = static_cast<size_t>(s.segments[2]);
  const size_t pairs = nx * ny + ny * nz + nz * nx;
  return {2 * pairs + 2, 4 * pairs};
}

// One grid line of an axis: where it lies on the inner box and the tangent of the
// surface angle it adds. The profile [−L/2, L/2] is walked at even arc length: a quarter
// of the rounding arc (45°) on each side of the flat part, the other quarter belonging to
// the neighbouring face. Grid ends are the 45° seams with those faces: tangent exactly ±1.
struct ProfilePoint {
  double inner;
  double tangent;
};

std::vector<ProfilePoint> AxisProfile(double inner, double radius, int segments) {
  const double length = 2.0 * inner + pi / 2.0 * radius;
  std::vector<ProfilePoint> points(segments + 1);
  for (int i = 0; i <= segments; ++i) {
    if (i == 0 || i == segments) {
      const double side = i == 0 ? -1.0 : 1.0;
      points[i] = {side * inner, side};
      continue;
    }
    const double s = (static_cast<double>(i) / segments - 0.5) * length;
    const double side = s < 0.0 ? -1.0 : 1.0;
    if (std::fabs(s) <= inner) {
      points[i] = {s, 0.0};
    } else {
      const double angle = std::min((std::fabs(s) - inner) / radius, pi / 4.0);
      points[i] = {side * inner, side * std::tan(angle)};
    }
  }
  return points;
}

Mesh BuildRoundedBox(const RoundedBoxShape& s) {
  const int n[3] = {s.segments[0], s.segments[1], s.segments[2]};
  const std::vector<ProfilePoint> profile[3] = {AxisProfile(s.inner.x, s.radius, n[0]),
                                                AxisProfile(s.inner.y, s.radius, n[1]),
                                                AxisProfile(s.inner.z, s.radius, n[2])};
  // Vertex ids without a lookup table: the two x faces own their whole grids, the y faces
  // the points not on an x face, the z faces the rest.
  const size_t sizeX = static_cast<size_t>(n[1] + 1) * (n[2] + 1);
  const size_t sizeY = static_cast<size_t>(n[0] - 1) * (n[2] + 1);
  const size_t sizeZ = static_cast<size_t>(n[0] - 1) * (n[1] - 1);
  auto id = [&](int i, int j, int k) -> uint32_t {
    size_t v;
    if (i == 0 || i == n[0]) {
      v = (i == 0 ? 0 : sizeX) + static_cast<size_t>(j) * (n[2] + 1) + k;
    } else if (j == 0 || j == n[1]) {
      v = 2 * sizeX + (j == 0 ? 0 : sizeY) + static_cast<size_t>(i - 1) * (n[2] + 1) + k;
    } else {
      v = 2 * sizeX + 2 * sizeY + (k == 0 ? 0 : sizeZ) + static_cast<size_t>(i - 1) * (n[1] - 1) + (j - 1);
    }
    return static_cast<uint32_t>(v);
  };

  const MeshCounts counts = RoundedBoxCounts(s);
  Mesh mesh;
  mesh.positions.resize(counts.vertices);
  mesh.normals.resize(counts.vertices);
  mesh.indices.reserve(counts.triangles * 3);

  for (int axis = 0; axis < 3; ++axis) {
    // (a, b, axis) is a right-handed frame, so a grid walked +a then +b turns
    // counter-clockwise seen from the + side.
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    for (int side = 0; side < 2; ++side) {
      const int level = side == 0 ? 0 : n[axis];
      auto lattice = [&](int ia, int ib) {
        int c[3];
        c[axis] = level;
        c[a] = ia;
        c[b] = ib;
        return std::array<int, 3>{c[0], c[1], c[2]};
      };
      for (int ib = 0; ib <= n[b]; ++ib) {
        for (int ia = 0; ia <= n[a]; ++ia) {
          const auto c = lattice(ia, ib);
          const ProfilePoint& px = profile[0][c[0]];
          const ProfilePoint& py = profile[1][c[1]];
          const ProfilePoint& pz = profile[2][c[2]];
          const glm::dvec3 normal = glm::normalize(glm::dvec3(px.tangent, py.tangent, pz.tangent));
          const uint32_t v = id(c[0], c[1], c[2]);
          mesh.positions[v] = Vector3(glm::dvec3(px.inner, py.inner, pz.inner) + s.radius * normal);
          mesh.normals[v] = Vector3(normal);
        }
      }
      for (int ib = 0; ib < n[b]; ++ib) {
        for (int ia = 0; ia < n[a]; ++ia) {
          auto vid = [&](int da, int db) {
            const auto c = lattice(ia + da, ib + db);
            return id(c[0], c[1], c[2]);
          };
          uint32_t q00 = vid(0, 0), q10 = vid(1, 0), q11 = vid(1, 1), q01 = vid(0, 1);
          if (side == 0) {  // seen from the − side the same walk is clockwise
            std::swap(q10, q01);
          }
          // Split along the shorter diagonal: cells stay well shaped on the rounded
          // corners, where the grid turns into rhombi. Near-ties (flat and arc cells are
          // rectangles) take one fixed diagonal, so rounding cannot scatter the pattern.
          const Vector3 d0 = mesh.positions[q00] - mesh.positions[q11];
          const Vector3 d1 = mesh.positions[q10] - mesh.positions[q01];
          if (glm::dot(d0, d0) <= 1.02f * glm::dot(d1, d1)) {
            mesh.indices.insert(mesh.indices.end(), {q00, q10, q11, q00, q11, q01});
          } else {
            mesh.indices.insert(mesh.indices.end(), {q00, q10, q01, q10, q11, q01});
          }
        }
      }
    }
  }
  return mesh;
}

//----------------------------------------------------------------------------------------
// [SECTION] Torus
//----------------------------------------------------------------------------------------

// Ring density around the tube follows sqrt(1 + ρ·cos v) (v = 0 on the outside): the
// geometric mean between a plain grid (density contrast k) and equal-area rings (no
// contrast, but triangles stretched k-fold along the tube on the inside).
double RingDensity(double ratio, double v) { return std::sqrt(1.0 + ratio * std::cos(v)); }

double MeanRingDensity(double ratio) {
  // Simpson's rule on a smooth periodic function: far below float precision.
  constexpr int kSteps = 1024;
  double sum = 0.0;
  for (int i = 0; i <= kSteps; ++i) {
    const double weight = (i == 0 || i == kSteps) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
    sum += weight * RingDensity(ratio, pi * i / kSteps);
  }
  return sum / (3.0 * kSteps);  // mean over [0, π], equal to the mean over the circle
}

struct TorusGrid {
  int rings;    // around the tube
  int columns;  // around the y axis
};

TorusGrid MakeTorusGrid(const TorusParams& p) {
  const double ratio = static_cast<double>(p.minorRadius) / p.majorRadius;
  const int rings = 2 * p.detail;
  // Equilateral triangles on the tube's top circle (radius majorRadius), where the ring
  // spacing is 2π·minor·mean/rings.
  const double columns = std::sqrt(3.0) / 2.0 * rings / (ratio * MeanRingDensity(ratio));
  if (!(columns < static_cast<double>(kMaxVertices) / rings)) {
    Fail("Torus", fmt::format("detail {} with majorRadius/minorRadius {} needs more than {} vertices", p.detail,
                              1.0 / ratio, kMaxVertices));
  }
  return {rings, std::max(3, static_cast<int>(std::lround(columns)))};
}

// Tube angle of each ring, so that rings are spread by RingDensity.
std::vector<double> TorusRingAngles(double ratio, int rings) {
  constexpr int kSamples = 2048;
  std::vector<double> cumulative(kSamples + 1, 0.0);
  for (int i = 1; i <= kSamples; ++i) {
    const double v0 = pi * (i - 1) / kSamples, v1 = pi * i / kSamples;
    const double mid = RingDensity(ratio, 0.5 * (v0 + v1));
    // Simpson per sample interval: the table is exact to ~1e-14; linear inversion
    // between samples errs by under 1e-6 rad, far below anything spacing can show.
    cumulative[i] = cumulative[i - 1] + (v1 - v0) / 6.0 * (RingDensity(ratio, v0) + 4.0 * mid + RingDensity(ratio, v1));
  }
  const double half = cumulative[kSamples];
  std::vector<double> angle(rings);
  const int halfRings = rings / 2;
  for (int j = 0; j <= halfRings; ++j) {
    const double target = half * j / halfRings;
    const auto it = std::lower_bound(cumulative.begin(), cumulative.end(), target);
    const auto k = static_cast<int>(std::clamp<std::ptrdiff_t>(it - cumulative.begin(), 1, kSamples));
    const double t = (target - cumulative[k - 1]) / (cumulative[k] - cumulative[k - 1]);
    angle[j] = pi * (k - 1 + t) / kSamples;
  }
  angle[0] = 0.0;
  angle[halfRings] = pi;
  // Mirror the top half onto the bottom so the mesh is symmetric about the ring plane.
  for (int j = halfRings + 1; j < rings; ++j) angle[j] = 2.0 * pi - angle[rings - j];
  return angle;
}

Mesh BuildTorus(const TorusParams& p, const TorusGrid& grid) {
  const double R = p.majorRadius, r = p.minorRadius;
  const int m = grid.rings, n = grid.columns;
  const std::vector<double> ringAngle = TorusRingAngles(r / R, m);
  Mesh mesh;
  const size_t count = static_cast<size_t>(m) * n;
  mesh.positions.resize(count);
  mesh.normals.resize(count);
  auto id = [&](int column, int ring) {
    return static_cast<uint32_t>(static_cast<size_t>(ring % m) * n + (column % n));
  };
  // Directions around the axis for the plain rings (even) and the shifted ones (odd).
  std::vector<glm::dvec2> around(2 * static_cast<size_t>(n));
  for (int i = 0; i < 2 * n; ++i) {
    const double u = pi * i / n;
    around[i] = {std::cos(u), std::sin(u)};
  }
  for (int j = 0; j < m; ++j) {
    const double cv = std::cos(ringAngle[j]), sv = std::sin(ringAngle[j]);
    for (int i = 0; i < n; ++i) {
      const glm::dvec2 d = around[2 * i + (j % 2)];
      mesh.positions[id(i, j)] = Vector3((R + r * cv) * d.x, r * sv, (R + r * cv) * d.y);
      mesh.normals[id(i, j)] = Vector3(cv * d.x, sv, cv * d.y);
    }
  }
  // Cross(∂/∂u, ∂/∂v) points into the tube, so a triangle counter-clockwise in (u, v) is
  // emitted in reverse.
  mesh.indices.reserve(count * 6);
  auto emit = [&](uint32_t a, uint32_t b, uint32_t c) { mesh.indices.insert(mesh.indices.end(), {a, c, b}); };
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < n; ++i) {
      if (j % 2 == 0) {  // the next ring is shifted half a step forward
        emit(id(i, j), id(i + 1, j), id(i, j + 1));
        emit(id(i + 1, j), id(i + 1, j + 1), id(i, j + 1));
      } else {  // this ring is the shifted one
        emit(id(i, j), id(i + 1, j + 1), id(i, j + 1));
        emit(id(i, j), id(i + 1, j), id(i + 1, j + 1));
      }
    }
  }
  return mesh;
}

//----------------------------------------------------------------------------------------
// Parameter checks per generator (shared by builders and Counts)
//----------------------------------------------------------------------------------------

void Check(const SphereParams& p) {
  RequirePositive("Sphere", "radius", p.radius);
  RequireDetail("Sphere", p.detail, kMinGeodesicDetail, kMaxGeodesicDetail);
}

void Check(const EllipsoidParams& p) {
  RequirePositive("Ellipsoid", "radii", p.radii);
  RequireDetail("Ellipsoid", p.detail, kMinGeodesicDetail, kMaxGeodesicDetail);
}

void Check(const BlobParams& p) {
  RequirePositive("Blob", "radius", p.radius);
  if (!(p.amplitude >= 0.0f) || !(p.amplitude < p.radius)) {
    Fail("Blob", fmt::format("amplitude must be in [0, radius ({})), got {}", p.radius, p.amplitude));
  }
  RequirePositive("Blob", "frequency", p.frequency);
  RequireDetail("Blob", p.detail, kMinGeodesicDetail, kMaxGeodesicDetail);
}

void Check(const RoundedBoxParams& p) {
  RequirePositive("RoundedBox", "size", p.size);
  RequirePositive("RoundedBox", "cornerRadius", p.cornerRadius);
  const float smallest = std::min({p.size.x, p.size.y, p.size.z});
  if (p.cornerRadius > 0.5f * smallest) {
    Fail("RoundedBox",
         fmt::format("cornerRadius ({}) must be at most half the smallest side ({})", p.cornerRadius, smallest));
  }
  RequireDetail("RoundedBox", p.detail, kMinBoxDetail, kMaxBoxDetail);
}

void Check(const CapsuleParams& p) {
  RequirePositive("Capsule", "radius", p.radius);
  if (!(p.cylinderHeight >= 0.0f) || !std::isfinite(p.cylinderHeight)) {
    Fail("Capsule", fmt::format("cylinderHeight must be finite and >= 0, got {}", p.cylinderHeight));
  }
  RequireDetail("Capsule", p.detail, kMinBoxDetail, kMaxBoxDetail);
}

void Check(const TorusParams& p) {
  RequirePositive("Torus", "majorRadius", p.majorRadius);
  RequirePositive("Torus", "minorRadius", p.minorRadius);
  if (!(p.minorRadius < p.majorRadius)) {
    Fail("Torus", fmt::format("minorRadius ({}) must be below majorRadius ({})", p.minorRadius, p.majorRadius));
  }
  RequireDetail("Torus", p.detail, kMinTorusDetail, kMaxTorusDetail);
}

RoundedBoxShape ShapeOf(const RoundedBoxParams& p) {
  const glm::dvec3 half = glm::dvec3(p.size) * 0.5;
  const double radius = p.cornerRadius;
  // max(0, ·): a corner radius of exactly half a side must not leave a rounding-error
  // negative extent.
  return MakeRoundedBoxShape(glm::max(half - radius, glm::dvec3(0.0)), radius, p.detail);
}

RoundedBoxShape ShapeOf(const CapsuleParams& p) {
  return MakeRoundedBoxShape({0.0, 0.5 * p.cylinderHeight, 0.0}, p.radius, p.detail);
}

}  // namespace

//----------------------------------------------------------------------------------------
// [SECTION] Public builders and counts
//----------------------------------------------------------------------------------------

Mesh Sphere(const SphereParams& p) {
  Check(p);
  Mesh mesh = GeodesicUnitSphere(p.detail);
  for (Vector3& v : mesh.positions) v *= p.radius;
  return mesh;
}

Mesh Ellipsoid(const EllipsoidParams& p) {
  Check(p);
  Mesh mesh = GeodesicUnitSphere(p.detail);
  const glm::dvec3 radii(p.radii);
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    const glm::dvec3 d(mesh.positions[i]);
    mesh.positions[i] = Vector3(d * radii);
    // The gradient of x²/a² + y²/b² + z²/c² at the point a·dx, b·dy, c·dz.
    mesh.normals[i] = Vector3(glm::normalize(d / radii));
  }
  return mesh;
}

Mesh Blob(const BlobParams& p) {
  Check(p);
  Mesh mesh = GeodesicUnitSphere(p.detail);
  const GradientNoise noise(p.seed);
  for (Vector3& v : mesh.positions) {
    const glm::dvec3 d(v);
    const double distance = p.radius + static_cast<double>(p.amplitude) * noise(d * static_cast<double>(p.frequency));
    v = Vector3(d * distance);
  }
  RecomputeNormals(mesh);
  return mesh;
}

Mesh RoundedBox(const RoundedBoxParams& p) {
  Check(p);
  return BuildRoundedBox(ShapeOf(p));
}

Mesh Capsule(const CapsuleParams& p) {
  Check(p);
  return BuildRoundedBox(ShapeOf(p));
}

Mesh Torus(const TorusParams& p) {
  Check(p);
  return BuildTorus(p, MakeTorusGrid(p));
}

MeshCounts Counts(const SphereParams& p) {
  Check(p);
  return GeodesicCounts(p.detail);
}

MeshCounts Counts(const EllipsoidParams& p) {
  Check(p);
  return GeodesicCounts(p.detail);
}

MeshCounts Counts(const BlobParams& p) {
  Check(p);
  return GeodesicCounts(p.detail);
}

MeshCounts Counts(const RoundedBoxParams& p) {
  Check(p);
  return RoundedBoxCounts(ShapeOf(p));
}

MeshCounts Counts(const CapsuleParams& p) {
  Check(p);
  return RoundedBoxCounts(ShapeOf(p));
}

MeshCounts Counts(const TorusParams& p) {
  Check(p);
  const TorusGrid grid = MakeTorusGrid(p);
  const size_t vertices = static_cast<size_t>(grid.rings) * grid.columns;
  return {vertices, 2 * vertices};
}

}  // namespace platform::meshes
