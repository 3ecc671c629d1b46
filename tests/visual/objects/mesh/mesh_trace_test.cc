// Line traces against run-time meshes: the nearest triangle and its world plane, the cases that
// are no hit (parallel, ending on the plane, from behind a one-sided material, a class that lets
// traces through), skinned geometries posed by their bones, and skinned geometries that cannot be
// posed.

#include "visual/objects/mesh/mesh_trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "support/checks/vector_near.h"
#include "visual/materials/material.h"
#include "visual/materials/material_class.h"
#include "visual/materials/material_renderer.h"
#include "visual/materials/recording_material_renderer.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {
namespace {

using test::ExpectNear;

// A run-time mesh of one geometry with these corners and triangles.
RefPtr<MeshObject> Mesh(const std::vector<Vector3>& points, const std::vector<uint16_t>& indices) {
  RefPtr<MeshObject> mesh(new MeshObject);
  const uint32_t geoms[] = {1};
  mesh->AllocateLODs(geoms, 1, 0, 0);
  const uint32_t v[] = {static_cast<uint32_t>(points.size())};
  const uint32_t i[] = {static_cast<uint32_t>(indices.size())};
  const uint32_t slot[] = {0};
  mesh->InitLODGeoms(0, v, i, {}, {}, slot, nullptr);
  MeshGeometry& geom = mesh->GetLOD(0)->GetGeomForLoad(0);
  for (size_t k = 0; k < points.size(); ++k) {
    geom.positions[k] = {points[k].x, points[k].y, points[k].z, 1};
  }
  for (size_t k = 0; k < indices.size(); ++k) geom.indices[k] = indices[k];
  return mesh;
}

// The unit cube from (0, 0, 0) to (1, 1, 1), its triangles wound outwards.
RefPtr<MeshObject> UnitCube() {
  return Mesh(
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
      {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
       3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5});
}

TEST(MeshTraceTest, AUnitCubeIsHitOnItsTopFaceWithThatFacesWorldPlane) {
  RefPtr<MeshObject> mesh = UnitCube();
  MeshTraceHit hit;
  ASSERT_TRUE(mesh->TraceLine(MeshTraceSource{}, {0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, hit));
  EXPECT_FLOAT_EQ(hit.fraction, 0.4f);
  ExpectNear(hit.plane.normal, {0, 1, 0}, 1e-6f);
  EXPECT_FLOAT_EQ(hit.plane.distance, 1.0f);
  ExpectNear(hit.position, {0.5f, 1, 0.5f}, 1e-6f);
  EXPECT_EQ(hit.geometry, 0);
  EXPECT_EQ(hit.triangle, 6);  // the first triangle of the top face
  EXPECT_EQ(hit.material, nullptr);

  // Placed at (10, 0, 0) turned a quarter about y (x becomes -z): the same face, moved.
  Matrix34 world;
  world.axes = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  world.position = {10, 0, 0};
  for (bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "full inverse" : "rigid");
    MeshTraceSource source;
    source.world = &world;
    source.scaled = scaled;
    MeshTraceHit placed;
    ASSERT_TRUE(mesh->TraceLine(source, {10.5f, 5, -0.5f}, {10.5f, -5, -0.5f}, placed));
    EXPECT_FLOAT_EQ(placed.fraction, 0.4f);
    ExpectNear(placed.plane.normal, {0, 1, 0}, 1e-6f);
    EXPECT_NEAR(placed.plane.distance, 1.0f, 1e-6f);
    ExpectNear(placed.position, {10.5f, 1, -0.5f}, 1e-6f);
  }
}

// Lets every trace through.
class GhostClass : public MaterialClass {
 public:
  GhostClass() : MaterialClass("GhostMaterial", nullptr) {}
  bool DeclinesTraces() const override { return true; }
};

class MeshTraceMaterialTest : public ::testing::Test {
 protected:
  MeshTraceMaterialTest() { previous_ = SetMaterialRenderer(&renderer_); }
  ~MeshTraceMaterialTest() override { SetMaterialRenderer(previous_); }

  // A square in z = 0 whose front faces +z, with the material of `path` (none for null).
  RefPtr<MeshObject> Square(const char* path, MaterialClass* material_class) {
    RefPtr<MeshObject> mesh =
        Mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    if (path != nullptr) {
      ResourceName name;
      ResourceNameFromPath(name, DynStringBase(path));
      renderer_.materials[path] = RefPtr<Material>(new Material(&renderer_, material_class, name));
      mesh->FindOrAddMaterialName(path, 0);
    }
    mesh->EnsureDefaultComponentData();
    return mesh;
  }

  RecordingMaterialRenderer renderer_;
  MaterialRenderer* previous_ = nullptr;
  GhostClass ghost_;
};

TEST_F(MeshTraceMaterialTest, MissesParallelEndOnPlaneBehindOneSidedAndDeclinedTriangles) {
  struct Case {
    const char* what;
    const char* material;
    MaterialClass* material_class;
    Vector3 start;
    Vector3 end;
    bool hit;
    float fraction;
  };
  const Case cases[] = {
      {"no material, from the front",
       nullptr,
       nullptr,
       {0.7f, 0.2f, 2},
       {0.7f, 0.2f, -2},
       true,
       0.5f},
      {"no material: two-sided, from behind",
       nullptr,
       nullptr,
       {0.7f, 0.2f, -1},
       {0.7f, 0.2f, 3},
       true,
       0.25f},
      {"parallel to the square, in its plane",
       nullptr,
       nullptr,
       {-1, 0.5f, 0},
       {2, 0.5f, 0},
       false,
       0},
      {"ends exactly on the plane (t = 1)",
       nullptr,
       nullptr,
       {0.5f, 0.5f, 1},
       {0.5f, 0.5f, 0},
       false,
       0},
      {"a point, not a segment", nullptr, nullptr, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, false, 0},
      {"one-sided material, from the front",
       "m/wall.tmat",
       nullptr,
       {0.2f, 0.7f, 4},
       {0.2f, 0.7f, -4},
       true,
       0.5f},
      {"one-sided material, from behind",
       "m/wall.tmat",
       nullptr,
       {0.2f, 0.7f, -4},
       {0.2f, 0.7f, 4},
       false,
       0},
      {"a class that declines traces",
       "m/ghost.tmat",
       &ghost_,
       {0.2f, 0.7f, 4},
       {0.2f, 0.7f, -4},
       false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<MeshObject> mesh = Square(c.material, c.material_class);
    MeshTraceHit hit;
    ASSERT_EQ(mesh->TraceLine(MeshTraceSource{}, c.start, c.end, hit), c.hit);
    if (!c.hit) continue;
    EXPECT_FLOAT_EQ(hit.fraction, c.fraction);
    if (c.material == nullptr) continue;
    ASSERT_NE(hit.material, nullptr);
    EXPECT_EQ(hit.material, hit.mesh_material);
    EXPECT_EQ(hit.material_flags, hit.material->GetFlags());
  }
}

// Two bones: the root and bone 1 bound at (0, 0, 1). Geometry: a square around (0.5, 0.5, 1) in
// z = 1, each corner bound wholly to bone 1 through one four-weight record.
struct SkinnedSquare {
  RefPtr<MeshObject> mesh;
  std::vector<Matrix34> bones;
};

SkinnedSquare MakeSkinnedSquare(size_t skin_bone_count) {
  SkinnedSquare made;
  made.mesh = Mesh({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {0, 1, 2, 0, 2, 3});
  auto skeleton = std::make_unique<Skeleton>();
  skeleton->Allocate(2);
  BonePose bind;
  bind.translation = {0, 0, 1};
  skeleton->SetBone(1, "arm", 0, bind);
  skeleton->InvertBindPose();
  made.mesh->SetSkeleton(std::move(skeleton));
  MeshGeometry& geom = made.mesh->GetLOD(0)->GetGeomForLoad(0);
  geom.skinned = true;
  geom.max_influences = 4;
  // Every entry of the bone list names bone 1.
  geom.skin_bones.assign(skin_bone_count, 1);
  geom.skin_weights.assign(1, MeshSkinWeight{{0, 0, 0, 0}, {1, 0, 0}});
  geom.skin_weight_count = 1;
  for (MeshPosition& p : geom.positions) std::memset(&p.w, 0, sizeof p.w);  // record 0
  made.bones.resize(2);
  for (Matrix34& m : made.bones) m.SetIdentity();
  // Bone 1 moved up by 4: the square's corners go to z = 5.
  made.bones[1].position = {0, 0, 5};
  return made;
}

TEST(MeshTraceSkinnedTest, TracesThePosedGeometryAndSizesItsBoneScratchByTheBoneList) {
  // More entries than a skeleton may have bones: the scratch is sized from the list.
  for (size_t skin_bones : {size_t{1}, size_t{500}}) {
    SCOPED_TRACE(skin_bones);
    SkinnedSquare square = MakeSkinnedSquare(skin_bones);
    MeshTraceSource source;
    source.bone_transforms = square.bones;
    MeshTraceHit hit;
    ASSERT_TRUE(square.mesh->TraceLine(source, {0.5f, 0.5f, 10}, {0.5f, 0.5f, 0}, hit));
    EXPECT_FLOAT_EQ(hit.fraction, 0.5f);
    ExpectNear(hit.position, {0.5f, 0.5f, 5}, 1e-5f);
  }
}

TEST(MeshTraceSkinnedTest, AGeometryThatCannotBePosedIsNotTracedInItsStalePose) {
  // Each case breaks the square so that no position is computed; the bind pose at z = 1 would
  // otherwise be hit.
  struct Case {
    const char* what;
    void (*Break)(SkinnedSquare&);
  };
  const Case cases[] = {
      {"a vertex names a record that does not exist",
       [](SkinnedSquare& s) {
         // A run-time position keeps w = 1: its bits name no record.
         s.mesh->GetLOD(0)->GetGeomForLoad(0).positions[2].w = 1.0f;
       }},
      {"a record names a bone outside the bone list",
       [](SkinnedSquare& s) { s.mesh->GetLOD(0)->GetGeomForLoad(0).skin_weights[0].bones[3] = 7; }},
      {"the bone list names a bone the skeleton lacks",
       [](SkinnedSquare& s) { s.mesh->GetLOD(0)->GetGeomForLoad(0).skin_bones[0] = 9; }},
      {"no bone matrices", [](SkinnedSquare& s) { s.bones.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SkinnedSquare square = MakeSkinnedSquare(1);
    c.Break(square);
    MeshTraceSource source;
    source.bone_transforms = square.bones;
    MeshTraceHit hit;
    EXPECT_FALSE(square.mesh->TraceLine(source, {0.5f, 0.5f, 10}, {0.5f, 0.5f, -10}, hit));
  }
}

}  // namespace
}  // namespace tsr
