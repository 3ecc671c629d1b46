// Meshes on the CPU side: LOD allocation and flags, counted locks, normals, tangents and bounds
// recomputed from the vertices (with indices that name missing vertices), and the material-name
// table and component data of visual objects.

#include "visual/objects/mesh_object.h"
#include "support/vector_near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "visual/objects/vobject_component_data.h"

namespace tsr {
namespace {

using test::ExpectNear;

constexpr MeshUVRange kUnitRange{0, 0, 1, 1};

// A mesh of one LOD with one geometry of the given counts.
std::unique_ptr<MeshObject> OneGeometryMesh(uint32_t vertices, uint32_t indices) {
  auto mesh = std::make_unique<MeshObject>();
  const uint32_t geoms[] = {1};
  mesh->AllocateLODs(geoms, 1, 0);
  const uint32_t v[] = {vertices};
  const uint32_t i[] = {indices};
  const uint32_t slot[] = {0};
  mesh->InitLODGeoms(0, v, i, slot, kUnitRange);
  return mesh;
}

void SetGeometry(MeshLOD* lod, const std::vector<Vector3>& points,
                 const std::vector<uint16_t>& indices, const std::vector<MeshUV>& uvs = {}) {
  auto positions = lod->LockPositions(0);
  for (size_t i = 0; i < points.size(); ++i) {
    positions.data()[i] = {points[i].x, points[i].y, points[i].z, 1};
  }
  auto index_lock = lod->LockIndices(0, 0, static_cast<uint32_t>(indices.size()));
  for (size_t i = 0; i < indices.size(); ++i) index_lock.data()[i] = indices[i];
  auto uv_lock = lod->LockUVs(0, 0);
  for (size_t i = 0; i < uvs.size(); ++i) uv_lock.data()[i] = uvs[i];
}

TEST(MeshObjectTest, AllocationKeepsOnlyTheDynamicFlagAndInitialisesGeometries) {
  MeshObject mesh;
  EXPECT_EQ(mesh.GetLOD(0), nullptr);
  EXPECT_EQ(mesh.GetCollisionGeometry(), nullptr);
  const uint32_t geoms[] = {300};
  mesh.AllocateLODs(geoms, 300, 0xFFFFFFFFu);
  EXPECT_EQ(mesh.GetFlags(), kMeshFlagCustom | kMeshFlagDynamicVertexes);
  MeshLOD* lod = mesh.GetLOD(0);
  ASSERT_NE(lod, nullptr);
  EXPECT_FALSE(lod->HasGeometryData());

  std::vector<uint32_t> vertices(300, 4), indices(300, 7), slots(300);
  for (uint32_t i = 0; i < 300; ++i) slots[i] = i;
  mesh.InitLODGeoms(0, vertices, indices, slots, kUnitRange);
  EXPECT_TRUE(lod->HasGeometryData());
  EXPECT_EQ(lod->GetGeomTriangleCount(5), 2u);
  EXPECT_EQ(lod->GetGeomVertexCount(5), 4u);
  EXPECT_EQ(lod->GetGeomUVSetCount(5), 1u);
  EXPECT_EQ(lod->GetGeom(299).material_slot, 299 % 256);
  EXPECT_EQ(lod->GetGeomVertexCount(300), 0u);
}

TEST(MeshObjectTest, LocksAreCountedAndCutAtTheEndOfTheData) {
  auto mesh = OneGeometryMesh(3, 6);
  MeshLOD* lod = mesh->GetLOD(0);
  {
    auto positions = lod->LockPositions(0);
    auto indices = lod->LockIndices(0, 4, 10);
    EXPECT_EQ(lod->GetLockCount(), 2);
    EXPECT_EQ(positions.data().size(), 3u);
    EXPECT_EQ(indices.data().size(), 2u);
    EXPECT_TRUE(lod->LockIndices(0, 6, 1).data().empty());
    EXPECT_TRUE(lod->LockPositions(1).data().empty());
    EXPECT_TRUE(lod->LockUVs(0, 1).data().empty());
  }
  EXPECT_EQ(lod->GetLockCount(), 0);
}

// Two triangles of a unit square in the XZ plane wound towards +Y, and a third whose index
// names a vertex the geometry does not have.
TEST(MeshObjectTest, NormalsComeFromTheValidTrianglesOnly) {
  auto mesh = OneGeometryMesh(5, 9);
  MeshLOD* lod = mesh->GetLOD(0);
  SetGeometry(lod, {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 5, 0}},
              {0, 1, 2, 0, 2, 3, 4, 0, 900});
  lod->RecomputeNormals(0);
  const MeshGeometry& geom = lod->GetGeom(0);
  for (uint32_t v = 0; v < 4; ++v) ExpectNear(geom.normals[v], {0, 1, 0}, 1e-4f);
  // Reached only by the broken triangle: the default.
  ExpectNear(geom.normals[4], {0, 1, 0}, 1e-4f);

  SetGeometry(lod, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 1, 2});
  lod->RecomputeNormals(0);
  ExpectNear(geom.normals[0], {0, 0, 1}, 1e-4f);
}

TEST(MeshObjectTest, TangentsFollowTheUAxisWithTheirHandedness) {
  auto mesh = OneGeometryMesh(3, 3);
  MeshLOD* lod = mesh->GetLOD(0);
  // u grows along +X, v along +Z; the normal is +Y.
  SetGeometry(lod, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2},
              {{-32767, -32767}, {-32767, 32767}, {32767, -32767}});
  lod->RecomputeNormals(0);
  lod->RecomputeTangents(0);
  const MeshGeometry& geom = lod->GetGeom(0);
  ExpectNear(geom.normals[0], {0, 1, 0}, 1e-4f);
  const Vector4& t = geom.tangents[0];
  ExpectNear({t.x, t.y, t.z}, {1, 0, 0}, 1e-4f);
  // cross(+Y, +X) = -Z against a bitangent of +Z.
  EXPECT_EQ(t.w, -1.0f);

  // UVs that span nothing still give a unit tangent at right angles to the normal.
  SetGeometry(lod, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2}, {{0, 0}, {0, 0}, {0, 0}});
  lod->RecomputeTangents(0);
  const Vector4& flat = geom.tangents[1];
  EXPECT_NEAR(flat.x * flat.x + flat.y * flat.y + flat.z * flat.z, 1.0f, 1e-4f);
  EXPECT_NEAR(flat.y, 0.0f, 1e-6f);
}

TEST(MeshObjectTest, BoundsEncloseEveryVertex) {
  auto mesh = OneGeometryMesh(3, 0);
  mesh->RecomputeBounds();
  ExpectNear(mesh->GetBounds().min, {0, 0, 0}, 1e-4f);
  SetGeometry(mesh->GetLOD(0), {{1, 2, 3}, {-1, 5, 0}, {2, -4, 1}}, {});
  mesh->RecomputeBounds();
  ExpectNear(mesh->GetBounds().min, {-1, -4, 0}, 1e-4f);
  ExpectNear(mesh->GetBounds().max, {2, 5, 3}, 1e-4f);
}

}  // namespace
}  // namespace tsr
