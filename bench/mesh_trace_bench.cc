// One segment traced against a fresh mesh of about 10^5 triangles (a rippled grid): ours
// (MeshObject::TraceLine, which needs no build) against the physics library's bounding-volume
// tree over the same vertex and index arrays, built and queried once. The tree's query alone is
// measured too: the library wins when one mesh is traced many times.

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "system/core/ref_count.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_trace.h"

namespace {

// 224 x 224 quads: 100352 triangles over 50625 vertices.
constexpr uint32_t kQuads = 224;
constexpr uint32_t kSide = kQuads + 1;

tsr::RefPtr<tsr::MeshObject> MakeGrid() {
  tsr::RefPtr<tsr::MeshObject> mesh(new tsr::MeshObject);
  const uint32_t geoms[] = {1};
  mesh->AllocateLODs(geoms, 1, 0, 0);
  const uint32_t vertices[] = {kSide * kSide}, indices[] = {kQuads * kQuads * 6}, slot[] = {0};
  mesh->InitLODGeoms(0, vertices, indices, {}, {}, slot, nullptr);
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

const tsr::MeshObject& Grid() {
  static const tsr::RefPtr<tsr::MeshObject> grid = MakeGrid();
  return *grid;
}

// A segment straight down onto the middle of the grid.
constexpr tsr::Vector3 kStart{111.3f, 10.0f, 97.6f};
constexpr tsr::Vector3 kEnd{111.3f, -10.0f, 97.6f};

void BM_OurTraceLine(benchmark::State& state) {
  const tsr::MeshObject& mesh = Grid();
  for (auto _ : state) {
    tsr::MeshTraceHit hit;
    benchmark::DoNotOptimize(mesh.TraceLine(tsr::MeshTraceSource{}, kStart, kEnd, hit));
    benchmark::DoNotOptimize(hit.fraction);
  }
}

// The library's arrays over the grid's own positions and indices (no copy).
std::unique_ptr<btTriangleIndexVertexArray> LibraryArrays() {
  const tsr::MeshGeometry& geom = Grid().GetLOD(0)->GetGeom(0);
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

void BM_LibraryBuildAndRaycast(benchmark::State& state) {
  std::unique_ptr<btTriangleIndexVertexArray> arrays = LibraryArrays();
  for (auto _ : state) {
    btBvhTriangleMeshShape shape(arrays.get(), true);
    NearestHit hit;
    shape.performRaycast(&hit, NearestHit::From(), NearestHit::To());
    benchmark::DoNotOptimize(hit.m_hitFraction);
  }
}

void BM_LibraryRaycastOnly(benchmark::State& state) {
  std::unique_ptr<btTriangleIndexVertexArray> arrays = LibraryArrays();
  btBvhTriangleMeshShape shape(arrays.get(), true);
  for (auto _ : state) {
    NearestHit hit;
    shape.performRaycast(&hit, NearestHit::From(), NearestHit::To());
    benchmark::DoNotOptimize(hit.m_hitFraction);
  }
}

}  // namespace

BENCHMARK(BM_OurTraceLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryBuildAndRaycast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryRaycastOnly)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
