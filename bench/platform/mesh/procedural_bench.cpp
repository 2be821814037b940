// Generation time of each match-surface generator at about 80,000 triangles, the size
// the mesh-collider benchmark uses; plus the normal and weld helpers on such a mesh.
// Run the Release build; each benchmark reports mean, median and spread over repetitions.

#include <benchmark/benchmark.h>

#include <limits>
#include <vector>

#include "platform/mesh/procedural.h"

namespace platform::meshes {
namespace {

constexpr size_t kTargetTriangles = 80'000;

// The detail whose triangle count comes closest to the target, found with Counts so the
// figures stay comparable when a construction changes.
template <class Params>
Params NearTarget(Params p, int minDetail, int maxDetail) {
  int best = minDetail;
  size_t bestMiss = std::numeric_limits<size_t>::max();
  for (int d = minDetail; d <= maxDetail; ++d) {
    p.detail = d;
    const size_t triangles = Counts(p).triangles;
    const size_t miss = triangles > kTargetTriangles ? triangles - kTargetTriangles : kTargetTriangles - triangles;
    if (miss < bestMiss) {
      bestMiss = miss;
      best = d;
    }
  }
  p.detail = best;
  return p;
}

template <class Params>
void Generate(benchmark::State& state, Mesh (*build)(const Params&), const Params& params) {
  size_t triangles = 0, vertices = 0;
  for (auto _ : state) {
    Mesh mesh = build(params);
    benchmark::DoNotOptimize(mesh.positions.data());
    triangles = mesh.TriangleCount();
    vertices = mesh.VertexCount();
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["detail"] = params.detail;
}

void BM_Sphere(benchmark::State& state) {
  Generate(state, &Sphere, NearTarget(SphereParams{.radius = 10.0f}, kMinGeodesicDetail, 200));
}
void BM_Ellipsoid(benchmark::State& state) {
  Generate(state, &Ellipsoid, NearTarget(EllipsoidParams{.radii = {12.0f, 8.0f, 10.0f}}, kMinGeodesicDetail, 200));
}
void BM_Blob(benchmark::State& state) {
  Generate(state, &Blob,
           NearTarget(BlobParams{.radius = 10.0f, .amplitude = 2.0f, .frequency = 1.5f, .seed = 7}, kMinGeodesicDetail,
                      200));
}
void BM_RoundedBox(benchmark::State& state) {
  Generate(state, &RoundedBox,
           NearTarget(RoundedBoxParams{.size = {20.0f, 12.0f, 16.0f}, .cornerRadius = 3.0f}, kMinBoxDetail, 300));
}
void BM_Capsule(benchmark::State& state) {
  Generate(state, &Capsule, NearTarget(CapsuleParams{.radius = 5.0f, .cylinderHeight = 10.0f}, kMinBoxDetail, 300));
}
void BM_Torus(benchmark::State& state) {
  Generate(state, &Torus, NearTarget(TorusParams{.majorRadius = 10.0f, .minorRadius = 4.0f}, kMinTorusDetail, 300));
}

const Mesh& BlobMesh() {
  static const Mesh mesh = Blob(NearTarget(BlobParams{.radius = 10.0f, .amplitude = 2.0f, .frequency = 1.5f, .seed = 7},
                                           kMinGeodesicDetail, 200));
  return mesh;
}

void BM_ComputeSmoothNormals(benchmark::State& state) {
  const Mesh& mesh = BlobMesh();
  for (auto _ : state) {
    std::vector<Vector3> normals = ComputeSmoothNormals(mesh.positions, mesh.indices);
    benchmark::DoNotOptimize(normals.data());
  }
  state.counters["triangles"] = static_cast<double>(mesh.TriangleCount());
}

// Welding a surface stored with a private copy of every triangle corner (as flat-shaded
// exports come): 3 vertices per triangle in, the shared ones out.
void BM_WeldVertices(benchmark::State& state) {
  const Mesh& shared = BlobMesh();
  Mesh split;
  for (uint32_t index : shared.indices) {
    split.indices.push_back(static_cast<uint32_t>(split.positions.size()));
    split.positions.push_back(shared.positions[index]);
    split.normals.push_back(shared.normals[index]);
  }
  for (auto _ : state) {
    state.PauseTiming();
    Mesh mesh = split;
    state.ResumeTiming();
    benchmark::DoNotOptimize(WeldVertices(mesh, 1e-4f));
  }
  state.counters["vertices in"] = static_cast<double>(split.VertexCount());
}

constexpr int kRepetitions = 15;

BENCHMARK(BM_Sphere)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Ellipsoid)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Blob)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_RoundedBox)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Capsule)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Torus)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_ComputeSmoothNormals)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WeldVertices)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace platform::meshes
