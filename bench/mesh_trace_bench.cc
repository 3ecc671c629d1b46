// One segment traced against a mesh of about 10^5 triangles (a rippled grid), each side as it is
// used, on the same triangles (the physics library reads the grid's own arrays, no copy):
// - ours: MeshObject::TraceLine, which walks the mesh's trace tree, built by the first trace (the
//   check before timing) and kept until the mesh is edited.
// - the physics library: its bounding-volume tree is built once, before timing, as a game builds
//   it when the mesh loads; each trace only walks the tree and tests the triangles it reaches.
// Inside the timed loop both sides make their hit record and ask for the nearest hit; both hits
// are checked to agree before timing. Each side's tree build is timed on its own: it is what a
// mesh that changes shape would pay per change.

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "system/core/ref_count.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_trace.h"
#include "visual/objects/mesh/triangle_bvh.h"

namespace {

// 224 x 224 quads: 100352 triangles over 50625 vertices.
constexpr uint32_t kQuads = 224;
constexpr uint32_t kSide = kQuads + 1;

// Null when the mesh refused the grid.
tsr::RefPtr<tsr::MeshObject> MakeGrid() {
  tsr::RefPtr<tsr::MeshObject> mesh(new tsr::MeshObject);
  const uint32_t geoms[] = {1};
  const uint32_t vertices[] = {kSide * kSide}, indices[] = {kQuads * kQuads * 6}, slot[] = {0};
  if (!mesh->AllocateLODs(geoms, 1, 0, 0) ||
      !mesh->InitLODGeoms(0, vertices, indices, {}, {}, slot, nullptr)) {
    return nullptr;
  }
  tsr::MeshGeometry& geom = mesh->GetLOD(0)->GetGeomForLoad(0);
  for (uint32_t z = 0; z < kSide; ++z) {
    for (uint32_t x = 0; x < kSide; ++x) {
      const float fx = static_cast<float>(x), fz = static_cast<float>(z);
      geom.positions[z * kSide + x] = {fx, 0.25f * std::sin(fx * 0.3f) * std::cos(fz * 0.2f), fz,
                                       1.0f};
    }
  }
  uint32_t k = 0;
  for (uint32_t z = 0; z < kQuads; ++z) {
    for (uint32_t x = 0; x < kQuads; ++x) {
      const auto v = static_cast<uint16_t>(z * kSide + x);
      const uint16_t quad[6] = {v,
                                static_cast<uint16_t>(v + kSide),
                                static_cast<uint16_t>(v + 1),
                                static_cast<uint16_t>(v + 1),
                                static_cast<uint16_t>(v + kSide),
                                static_cast<uint16_t>(v + kSide + 1)};
      for (uint16_t index : quad) geom.indices[k++] = index;
    }
  }
  return mesh;
}

// Null, after skipping the benchmark, when the grid could not be made.
const tsr::MeshObject* Grid(benchmark::State& state) {
  static const tsr::RefPtr<tsr::MeshObject> grid = MakeGrid();
  if (grid == nullptr) state.SkipWithError("the mesh refused the grid");
  return grid.Get();
}

// A segment straight down onto the middle of the grid.
constexpr tsr::Vector3 kStart{111.3f, 10.0f, 97.6f};
constexpr tsr::Vector3 kEnd{111.3f, -10.0f, 97.6f};

void BM_OurTraceLine(benchmark::State& state) {
  const tsr::MeshObject* mesh = Grid(state);
  if (mesh == nullptr) return;
  for (auto _ : state) {
    tsr::MeshTraceHit hit;
    benchmark::DoNotOptimize(mesh->TraceLine(tsr::MeshTraceSource{}, kStart, kEnd, hit));
    benchmark::DoNotOptimize(hit.fraction);
  }
}

// Our tree built alone over the grid's triangles, as the first trace after an edit builds it.
void BM_OurBuildTree(benchmark::State& state) {
  const tsr::MeshObject* mesh = Grid(state);
  if (mesh == nullptr) return;
  const tsr::MeshGeometry& geom = mesh->GetLOD(0)->GetGeom(0);
  for (auto _ : state) {
    tsr::TriangleBvh tree;
    tree.Build(geom.indices, geom.positions);
    benchmark::DoNotOptimize(tree.NodeCount());
  }
}

// The library's arrays over the grid's own positions and indices (no copy).
std::unique_ptr<btTriangleIndexVertexArray> LibraryArrays(const tsr::MeshObject& mesh) {
  const tsr::MeshGeometry& geom = mesh.GetLOD(0)->GetGeom(0);
  btIndexedMesh part;
  part.m_numTriangles = static_cast<int>(geom.triangle_count);
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(geom.indices.data());
  part.m_triangleIndexStride = 3 * sizeof(uint16_t);
  part.m_numVertices = static_cast<int>(geom.vertex_count);
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(geom.positions.data());
  part.m_vertexStride = sizeof(tsr::MeshPosition);
  part.m_indexType = PHY_SHORT;
  part.m_vertexType = PHY_FLOAT;
  auto arrays = std::make_unique<btTriangleIndexVertexArray>();
  arrays->addIndexedMesh(part, PHY_SHORT);
  return arrays;
}

struct NearestHit : btTriangleRaycastCallback {
  NearestHit() : btTriangleRaycastCallback(From(), To()) {}
  static btVector3 From() { return {kStart.x, kStart.y, kStart.z}; }
  static btVector3 To() { return {kEnd.x, kEnd.y, kEnd.z}; }
  btScalar reportHit(const btVector3&, btScalar fraction, int, int) override {
    return m_hitFraction = fraction;
  }
};

// The tree built once, as the library is used; the trace alone is timed.
void BM_LibraryRaycastOnBuiltTree(benchmark::State& state) {
  const tsr::MeshObject* mesh = Grid(state);
  if (mesh == nullptr) return;
  std::unique_ptr<btTriangleIndexVertexArray> arrays = LibraryArrays(*mesh);
  btBvhTriangleMeshShape shape(arrays.get(), true);
  // Both sides must find the same surface point.
  tsr::MeshTraceHit ours;
  NearestHit theirs;
  shape.performRaycast(&theirs, NearestHit::From(), NearestHit::To());
  if (!mesh->TraceLine(tsr::MeshTraceSource{}, kStart, kEnd, ours) ||
      std::fabs(ours.fraction - theirs.m_hitFraction) > 1e-5f) {
    state.SkipWithError("the library's hit differs from ours");
    return;
  }
  for (auto _ : state) {
    NearestHit hit;
    shape.performRaycast(&hit, NearestHit::From(), NearestHit::To());
    benchmark::DoNotOptimize(hit.m_hitFraction);
  }
}

// The tree built (and freed) alone, over the same arrays.
void BM_LibraryBuildTree(benchmark::State& state) {
  const tsr::MeshObject* mesh = Grid(state);
  if (mesh == nullptr) return;
  std::unique_ptr<btTriangleIndexVertexArray> arrays = LibraryArrays(*mesh);
  for (auto _ : state) {
    btBvhTriangleMeshShape shape(arrays.get(), true);
    benchmark::DoNotOptimize(shape.getOptimizedBvh());
  }
}

}  // namespace

BENCHMARK(BM_OurTraceLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryRaycastOnBuiltTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryBuildTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OurBuildTree)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
