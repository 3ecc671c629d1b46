// Meshes built at run time: allocation, counted locks and the changes they mark, packed normals,
// tangent frames and texel density, bounds, and the upload of a small grid (indices that name
// missing vertices included).

#include "visual/objects/mesh/mesh_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/recording/recording_renderer.h"
#include "support/checks/vector_near.h"
#include "system/resources/resource_manager.h"
#include "visual/model/xob_format.h"
#include "visual/objects/mesh/draw/mesh_upload.h"
#include "visual/objects/mesh/mesh_recompute.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {
namespace {

using test::ExpectNear;

constexpr MeshUVRange kUnitRange{0, 0, 1, 1};

// A mesh of one LOD with one geometry of the given counts.
std::unique_ptr<MeshObject> OneGeometryMesh(uint32_t vertices, uint32_t indices,
                                            uint32_t flags = 0) {
  auto mesh = std::make_unique<MeshObject>();
  const uint32_t geoms[] = {1};
  EXPECT_TRUE(mesh->AllocateLODs(geoms, 1, 0, flags));
  const uint32_t v[] = {vertices};
  const uint32_t i[] = {indices};
  EXPECT_TRUE(mesh->InitLODGeoms(0, v, i, {}, {}, {}, &kUnitRange));
  return mesh;
}

int16_t QuantizeUV(float u) {
  return static_cast<int16_t>(std::lround(u * 65534.0f - 32767.0f));
}

void SetGeometry(MeshLOD* lod, const std::vector<Vector3>& points,
                 const std::vector<uint16_t>& indices, const std::vector<Vector2>& uvs = {}) {
  auto positions = lod->LockPositions(0, 0, false);
  for (size_t i = 0; i < points.size(); ++i) {
    positions.data()[i] = {points[i].x, points[i].y, points[i].z, 0};
  }
  auto index_lock = lod->LockIndices(0, 0, static_cast<uint32_t>(indices.size()), false);
  std::copy(indices.begin(), indices.end(), index_lock.data().begin());
  auto uv_lock = lod->LockUVs(0, 0, false);
  for (size_t i = 0; i < uvs.size(); ++i) {
    uv_lock.data()[i] = {QuantizeUV(uvs[i].x), QuantizeUV(uvs[i].y)};
  }
}

// A 3 x 3 grid of positions one apart in the y = 0 plane, its 8 triangles wound towards +Y,
// with u = x / 2 and v = z / 2.
std::unique_ptr<MeshObject> Grid(uint32_t flags = 0) {
  auto mesh = OneGeometryMesh(9, 24, flags);
  std::vector<Vector3> points;
  std::vector<Vector2> uvs;
  for (uint32_t z = 0; z < 3; ++z) {
    for (uint32_t x = 0; x < 3; ++x) {
      points.push_back({static_cast<float>(x), 0, static_cast<float>(z)});
      uvs.push_back({x * 0.5f, z * 0.5f});
    }
  }
  std::vector<uint16_t> indices;
  for (uint16_t z = 0; z < 2; ++z) {
    for (uint16_t x = 0; x < 2; ++x) {
      const auto a = static_cast<uint16_t>(z * 3 + x);
      for (uint16_t i : {a, uint16_t(a + 3), uint16_t(a + 1), uint16_t(a + 1), uint16_t(a + 3),
                         uint16_t(a + 4)}) {
        indices.push_back(i);
      }
    }
  }
  SetGeometry(mesh->GetLOD(0), points, indices, uvs);
  return mesh;
}

TEST(MeshObjectTest, AllocationMakesLoadedLODsAndRunTimeGeometries) {
  MeshObject mesh;
  const uint32_t geoms[] = {300, 2};
  ASSERT_TRUE(mesh.AllocateLODs(geoms, 300, 3, 0xFFFFFFFFu));
  EXPECT_EQ(mesh.GetFlags(), kMeshFlagCustom | kMeshFlagDynamicVertexes);
  EXPECT_EQ(mesh.GetSkeleton()->GetBoneCount(), 3);
  EXPECT_EQ(mesh.GetLODValueCount(), 2u);
  MeshLOD* lod = mesh.GetLOD(0);
  ASSERT_NE(lod, nullptr);
  EXPECT_TRUE(lod->HasGeometryData());
  EXPECT_EQ(lod->GetMesh(), &mesh);

  std::vector<uint32_t> vertices(300, 4), indices(300, 7), usages(300);
  std::iota(usages.begin(), usages.end(), 0u);
  std::vector<uint32_t> skin_weights(300, 0), skin_bones(300, 0);
  skin_weights[1] = 2;
  skin_bones[1] = 3;
  ASSERT_TRUE(mesh.InitLODGeoms(0, vertices, indices, skin_weights, skin_bones, usages, nullptr));
  const MeshGeometry& plain = lod->GetGeom(5);
  EXPECT_EQ(plain.triangle_count, 2u);
  EXPECT_EQ(plain.index_start, 35u);
  EXPECT_EQ(plain.attribute_flags, 0x0F);
  EXPECT_EQ(plain.flags & kGeomBuiltAtRunTime, kGeomBuiltAtRunTime);
  EXPECT_EQ(plain.render_vertices,
            (MeshArray<uint32_t>{0, kPackedZeroVector, kPackedZeroVector, 1, kPackedZeroVector,
                                 kPackedZeroVector, 2, kPackedZeroVector, kPackedZeroVector, 3,
                                 kPackedZeroVector, kPackedZeroVector}));
  EXPECT_EQ(plain.packed_normals, MeshArray<uint32_t>(4, kPackedZeroVector));
  EXPECT_EQ(plain.uv_ranges[0].max_u, 1.0f / 2048);
  EXPECT_EQ(lod->GetGeom(299).material_usage, 299 % 256);
  const MeshGeometry& skinned = lod->GetGeom(1);
  EXPECT_TRUE(skinned.skinned);
  EXPECT_EQ(skinned.attribute_flags, 0x1F);
  EXPECT_EQ(skinned.skin_bones, (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_EQ(skinned.skin_weights.size(), 2u);
  EXPECT_EQ(lod->indexTotal, 2100u);
  EXPECT_EQ(lod->vertexBufferSize, 299 * 4 * 28u + 4 * 36u);
  EXPECT_EQ(lod->skinBoneTotal, 3u);

  // Indices are 16 bits: a geometry of 65536 vertices could not be reached whole.
  const uint32_t too_many[] = {65536, 3};
  EXPECT_FALSE(mesh.InitLODGeoms(1, too_many, std::vector<uint32_t>(2, 3), {}, {}, {}, nullptr));
  EXPECT_TRUE(mesh.GetLOD(1)->GetGeom(0).positions.empty());
  const uint32_t most[] = {65535, 3};
  EXPECT_TRUE(mesh.InitLODGeoms(1, most, std::vector<uint32_t>(2, 3), {}, {}, {}, nullptr));

  // Nothing could load the data again: it is never released, however long unused.
  lod->MarkUsed(0);
  SetGlobalFrameNumber(GetGlobalFrameNumber() + 5);
  EXPECT_FALSE(lod->CanRelease());

  const uint32_t too_many_lods[kMaxVObjectLODs + 1] = {};
  EXPECT_FALSE(mesh.AllocateLODs(too_many_lods, 1, 0, 0));
  EXPECT_EQ(mesh.GetLODCount(), 2u);
}

TEST(MeshObjectTest, LocksCountAndMarkWhatTheyMayChange) {
  auto mesh = OneGeometryMesh(3, 6);
  MeshLOD* lod = mesh->GetLOD(0);
  const MeshGeometry& geom = lod->GetGeom(0);
  {
    auto positions = lod->LockPositions(0, 1);
    auto indices = lod->LockIndices(0, 4, 10);
    auto uvs = lod->LockUVs(0, 2);
    EXPECT_EQ(lod->GetLockCount(), 3);
    EXPECT_EQ(positions.data().size(), 2u);
    EXPECT_EQ(indices.data().size(), 2u);
    EXPECT_EQ(uvs.data().size(), 1u);
    // Arrays the geometry lacks, and places past the end, are null and count nothing.
    EXPECT_FALSE(lod->LockSkinWeights(0, 0, false));
    EXPECT_FALSE(lod->LockIndices(0, 6, 1));
    EXPECT_FALSE(lod->LockPositions(1));
    EXPECT_FALSE(lod->LockVertexTriangles(0, 0, 3));
    EXPECT_EQ(lod->GetLockCount(), 3);
  }
  EXPECT_EQ(lod->GetLockCount(), 0);
  // Reading marks nothing.
  EXPECT_EQ(geom.flags, kGeomBuiltAtRunTime);
  EXPECT_EQ(mesh->GetFlags() & kMeshFlagBoundsOutOfDate, 0u);

  // Each writable lock: what it marks in the geometry, and whether the model's bounds are out
  // of date after it.
  struct Case {
    const char* name;
    bool (*lock)(MeshLOD&);
    uint16_t marks;
    bool bounds;
  };
  const Case cases[] = {
      {"indices", [](MeshLOD& l) { return bool(l.LockIndices(0, 0, 6, false)); },
       kGeomPositionTrianglesChanged, false},
      {"normals", [](MeshLOD& l) { return bool(l.LockNormals(0, 0, false)); },
       kGeomVertexDataChanged, false},
      {"uvs", [](MeshLOD& l) { return bool(l.LockUVs(0, 0, false)); }, kGeomVertexDataChanged,
       false},
      {"render vertices", [](MeshLOD& l) { return bool(l.LockRenderVertices(0, 0, false)); },
       kGeomRenderVerticesChanged, false},
      {"positions", [](MeshLOD& l) { return bool(l.LockPositions(0, 0, false)); },
       kGeomVertexDataChanged | kGeomRenderVerticesChanged | kGeomBoundsOutOfDate, true},
  };
  for (const Case& c : cases) {
    auto fresh = OneGeometryMesh(3, 6);
    MeshLOD& l = *fresh->GetLOD(0);
    EXPECT_TRUE(c.lock(l)) << c.name;
    EXPECT_EQ(l.GetGeom(0).flags, kGeomBuiltAtRunTime | c.marks) << c.name;
    EXPECT_EQ((fresh->GetFlags() & kMeshFlagBoundsOutOfDate) != 0, c.bounds) << c.name;
    EXPECT_EQ(l.GetLockCount(), 0) << c.name;
  }
}

TEST(MeshObjectTest, NormalsComeFromTheValidTrianglesOnly) {
  auto mesh = Grid();
  MeshLOD* lod = mesh->GetLOD(0);
  RecomputeNormals(*lod, 0);
  EXPECT_EQ(lod->GetGeom(0).packed_normals, MeshArray<uint32_t>(9, 0x7FFFF9FFu));  // +Y

  // A triangle naming a position past the end is left out; a position no triangle reaches
  // gets the zero vector.
  auto broken = OneGeometryMesh(5, 6);
  SetGeometry(broken->GetLOD(0), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}},
              {0, 1, 2, 3, 4, 900});
  RecomputeNormals(*broken->GetLOD(0), 0);
  const MeshArray<uint32_t>& normals = broken->GetLOD(0)->GetGeom(0).packed_normals;
  EXPECT_EQ(normals[0], XobPackVector(0, 0, 1));  // (p2 - p1) x (p0 - p1)
  EXPECT_EQ(normals[3], kPackedZeroVector);
  EXPECT_EQ(normals[4], kPackedZeroVector);
  EXPECT_EQ(broken->GetLOD(0)->GetLockCount(), 0);
}

TEST(MeshObjectTest, TangentFramesRunAgainstTheTextureAxes) {
  auto mesh = Grid();
  MeshLOD* lod = mesh->GetLOD(0);
  RecomputeTangents(*lod, 0);
  const MeshGeometry& geom = lod->GetGeom(0);
  for (uint32_t v = 0; v < 9; ++v) {
    EXPECT_EQ(geom.render_vertices[v * 3], v);
    // Word 1 along -dP/dv (-Z), word 2 along -dP/du (-X).
    EXPECT_EQ(geom.render_vertices[v * 3 + 1], XobPackVector(0, 0, -1)) << v;
    EXPECT_EQ(geom.render_vertices[v * 3 + 2], XobPackVector(-1, 0, 0)) << v;
  }
  // Every triangle: area 0.5 over a UV area of 0.125.
  EXPECT_FLOAT_EQ(geom.uv_scales[0], 4.0f);
  EXPECT_EQ(geom.uv_scales[1], 1.0f);
  EXPECT_NE(geom.flags & kGeomRenderVerticesChanged, 0);
}

// Separate triangles of growing size over the same UVs: each has its own density and area. The
// scale is the density where the areas, from the densest down, reach 6 % of the total.
TEST(MeshObjectTest, TexelDensityIsTakenWhereTheDensestSurfaceReachesItsShare) {
  constexpr uint32_t count = 100;
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < count; ++i) order.push_back(i * 37 % count);
  auto mesh = OneGeometryMesh(3 * count, 3 * count);
  std::vector<Vector3> points;
  std::vector<Vector2> uvs;
  std::vector<uint16_t> indices;
  for (uint32_t k : order) {
    const float s = 1.0f + 0.01f * static_cast<float>(k);
    for (const Vector3& p : {Vector3{0, 0, 0}, Vector3{0, 0, s}, Vector3{s, 0, 0}}) {
      indices.push_back(static_cast<uint16_t>(points.size()));
      points.push_back(p);
    }
    for (const Vector2& t : {Vector2{0, 0}, Vector2{0, 0.5f}, Vector2{0.5f, 0}}) uvs.push_back(t);
  }
  SetGeometry(mesh->GetLOD(0), points, indices, uvs);
  RecomputeTangents(*mesh->GetLOD(0), 0);

  // The sorted list, as a reference.
  std::vector<std::pair<float, float>> densities;
  float total = 0;
  for (uint32_t k : order) {
    const float s = 1.0f + 0.01f * static_cast<float>(k);
    const float area = TriangleArea({0, 0, 0}, {0, 0, s}, {s, 0, 0});
    densities.push_back({1000.0f / 0.125f * area, area});
    total += area;
  }
  std::sort(densities.rbegin(), densities.rend());
  float sum = 0;
  float expected = densities.back().first;
  for (const auto& [density, area] : densities) {
    sum += area;
    if (sum >= 0.06f * total) {
      expected = density;
      break;
    }
  }
  EXPECT_FLOAT_EQ(mesh->GetLOD(0)->GetGeom(0).uv_scales[0], 0.001f * expected);
  // The four largest triangles make the densest 6 %.
  EXPECT_FLOAT_EQ(expected, densities[3].first);
}

TEST(MeshObjectTest, BoundsFollowWrittenPositionsOnly) {
  auto mesh = Grid();
  mesh->SetBounds({{-5, -5, -5}, {5, 5, 5}}, 1.0f);
  const uint32_t geoms[] = {1};
  MeshObject untouched;
  untouched.AllocateLODs(geoms, 1, 0, 0);
  untouched.SetBounds({{-5, -5, -5}, {5, 5, 5}}, 1.0f);
  untouched.RecomputeBounds();
  EXPECT_EQ(untouched.GetBounds().max.x, 5.0f);

  mesh->RecomputeBounds();
  // The flat grid gets a thin slab around y = 0.
  ExpectNear(mesh->GetBounds().min, {0, -0.001f, 0}, 1e-7f);
  ExpectNear(mesh->GetBounds().max, {2, 0.001f, 2}, 1e-7f);
  EXPECT_NEAR(mesh->GetRadius(), std::sqrt(2.0f) + std::sqrt(8.0f + 0.002f * 0.002f) / 2, 1e-5f);
  EXPECT_EQ(mesh->GetFlags() & kMeshFlagBoundsOutOfDate, 0u);
  EXPECT_EQ(mesh->GetLOD(0)->GetGeom(0).flags & kGeomBoundsOutOfDate, 0);
}

TEST(MeshObjectTest, GridUploadsItsTrianglesAndKeepsItsArrays) {
  RecordingRenderer renderer;
  Renderer* previous = SetRenderer(&renderer);
  for (uint32_t flags : {0u, kMeshFlagDynamicVertexes}) {
    renderer.static_buffer_requests.clear();
    auto mesh = Grid(flags);
    MeshLOD& lod = *mesh->GetLOD(0);
    ASSERT_TRUE(Upload(lod));
    ASSERT_NE(lod.indexBuffer, nullptr);
    EXPECT_EQ(lod.indexBuffer->GetSize(), 24u * 2);
    EXPECT_EQ(std::memcmp(lod.indexBuffer->GetData(), lod.GetGeom(0).indices.data(), 48), 0);
    if (flags == 0) {
      ASSERT_EQ(renderer.static_buffer_requests.size(), 2u);
      EXPECT_EQ(lod.vertexBuffer->GetSize(), 9u * 28);
      EXPECT_EQ(lod.GetGeom(0).stream_offsets[1], 9u * 20);
    } else {
      EXPECT_EQ(renderer.static_buffer_requests.size(), 1u);
      EXPECT_EQ(lod.vertexBuffer, nullptr);
    }
    // Run-time geometry keeps every array for the next rewrite.
    const MeshGeometry& geom = lod.GetGeom(0);
    EXPECT_EQ(geom.positions.size(), 9u);
    EXPECT_EQ(geom.packed_normals.size(), 9u);
    EXPECT_EQ(geom.uvs.size(), 9u);
    EXPECT_EQ(geom.render_vertices.size(), 27u);
    EXPECT_EQ(geom.flags & kGeomCpuCopiesReleased, 0);
  }
  SetRenderer(previous);
}

}  // namespace
}  // namespace tsr
