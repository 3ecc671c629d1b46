// A model file's COLL chunk read by the physics library's builder, installed with the physics
// hooks: its entries become named shapes on the model's bones, and a damaged chunk fails the
// model.

#include "physics/geometry/model_collision.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "physics/geometry/collision_geometry.h"
#include "physics/physics_hooks.h"
#include "support/process/capture_log.h"
#include "support/worlds/xob_files.h"
#include "visual/model/xob_samples.h"
#include "visual/model/xob_writer.h"

namespace tsr {
namespace {

// The sample cube's name table: its material path, its bones root, z and b, its part "cube".
constexpr uint32_t kNameZ = 2;
// Entries refer to names by table index: the path is 0, the three bones 1 to 3, and the part
// follows at 4.
constexpr uint32_t kNameCube = 4;

// The tests use kind 1 for a sphere, 2 for a box, 3 for a capsule and 4 for a cylinder. How size
// is read depends on the kind, and components a kind has no use for are left at 0. A bone of -1
// puts the entry on no bone.
ModelCollisionEntry Entry(uint32_t name, int32_t bone, uint32_t kind, const Vector3& size,
                          const Vector3& position = {0, 0, 0}) {
  ModelCollisionEntry entry;
  entry.name = name;
  entry.bone = bone;
  entry.kind = kind;
  entry.layer_mask = 0x5;
  entry.placement.SetIdentity();
  entry.placement.position = position;
  entry.size = size;
  return entry;
}

// The sample cube with a COLL chunk of that payload.
std::vector<uint8_t> CubeWithCollision(const std::vector<uint8_t>& payload) {
  XobModelSource source = MakeCubeXob();
  source.chunks_before_lods.push_back({{'C', 'O', 'L', 'L'}, payload});
  return WriteXob(source);
}

TEST(ModelCollisionTest, EntriesBecomeNamedShapesOnTheirBones) {
  // The hooks install the builder that reads the chunk, so they must be in place before the model
  // loads.
  InstallPhysicsHooks();
  const std::vector<ModelCollisionEntry> entries = {
      Entry(kNameCube, -1, 2, {2, 4, 6}, {0, 1, 0}),
      Entry(kNameZ, 1, 1, {0.5f, 0, 0}),
      Entry(kNameZ, 2, 3, {0.25f, 1, 0}),
      Entry(kNameCube, -1, 4, {1, 2, 0}),
  };
  bool loaded = false;
  RefPtr<MeshObject> mesh =
      test::LoadXobBytes(CubeWithCollision(WriteModelCollision(entries)), 0, &loaded);
  ASSERT_TRUE(loaded);
  auto* geometry = ItemCast<CollisionGeometry>(mesh->GetCollisionGeometry());
  ASSERT_NE(geometry, nullptr);
  ASSERT_EQ(geometry->GetGeometryCount(), 4u);
  const CollisionGeometryEntry& box = geometry->GetEntry(0);
  EXPECT_EQ(box.name, "cube");
  EXPECT_EQ(box.kind, 2);
  EXPECT_EQ(box.bone, -1);
  EXPECT_EQ(geometry->GetLayerMask(0), 0x5u);
  EXPECT_FLOAT_EQ(box.transform.position.y, 1.0f);
  btVector3 min;
  btVector3 max;
  // The shape is measured alone under an identity transform, so the entry's offset of 1 in y does
  // not enter the bounds. An edge of 6 in z reaches 3 from the centre.
  box.shape->getAabb(btTransform::getIdentity(), min, max);
  EXPECT_NEAR(max.z(), 3.0f, 0.1f);  // edge sizes, as a box definition gives them
  // File bones root, z, b are ordered root, b, z.
  EXPECT_EQ(geometry->GetEntry(1).name, "z");
  // Bone indices are remapped to the loaded order: file bone 1 (z) becomes 2 and file bone 2 (b)
  // becomes 1. Names come from the name table separately, so entry 2 can be called "z" and still
  // sit on b.
  EXPECT_EQ(geometry->GetEntry(1).bone, 2);
  EXPECT_EQ(geometry->GetEntry(2).bone, 1);
  EXPECT_EQ(geometry->GetEntry(1).shape->getShapeType(), SPHERE_SHAPE_PROXYTYPE);
  EXPECT_EQ(geometry->GetEntry(2).shape->getShapeType(), CAPSULE_SHAPE_PROXYTYPE);
  EXPECT_EQ(geometry->GetEntry(3).shape->getShapeType(), CYLINDER_SHAPE_PROXYTYPE);
  // Entries 0 and 3 are both named "cube"; the lookup returns the first.
  EXPECT_EQ(geometry->FindEntry("cube"), 0);
  ASSERT_NE(geometry->GetPrebuiltShape(), nullptr);
}

TEST(ModelCollisionTest, ADamagedChunkFailsTheModelAndAnEmptyOneGivesNoGeometry) {
  InstallPhysicsHooks();
  const ModelCollisionEntry box = Entry(kNameCube, -1, 2, {1, 1, 1});
  // Puts a well-formed box ahead of the entry under test, so a case also shows that one bad entry
  // rejects the whole chunk, including the entry before it.
  auto payload = [&](ModelCollisionEntry second) {
    return WriteModelCollision(std::vector<ModelCollisionEntry>{box, second});
  };
  std::vector<uint8_t> overcounted = payload(box);
  const uint32_t count = 3;
  // The payload begins with its entry count. Overwriting 2 with 3 promises one more entry than the
  // bytes hold.
  std::memcpy(overcounted.data(), &count, sizeof(count));
  std::vector<uint8_t> cut = payload(box);
  // Drops the last four bytes while the count still says 2, so the second entry ends early.
  cut.resize(cut.size() - 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
  };
  // The skeleton has bones 0 to 2, which makes 3 the first index out of range. NaN needs its own
  // case because every ordered comparison with it is false, so a test for size < 0 alone would let
  // it through.
  const Case damaged[] = {
      {"an unknown kind", payload(Entry(kNameCube, -1, 7, {1, 1, 1}))},
      {"a name past the table", payload(Entry(99, -1, 2, {1, 1, 1}))},
      {"a bone past the skeleton", payload(Entry(kNameCube, 3, 2, {1, 1, 1}))},
      {"a NaN size", payload(Entry(kNameCube, -1, 1, {std::nanf(""), 0, 0}))},
      {"a negative size", payload(Entry(kNameCube, -1, 2, {1, -1, 1}))},
      {"an infinite position", payload(Entry(kNameCube, -1, 2, {1, 1, 1}, {0, INFINITY, 0}))},
      {"more entries than bytes", overcounted},
      {"an entry cut short", cut},
  };
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.what);
    // Starts as true so that the false expected below must come from the loader.
    bool loaded = true;
    RefPtr<MeshObject> mesh;
    test::CaptureLog([&] { mesh = test::LoadXobBytes(CubeWithCollision(c.payload), 0, &loaded); });
    EXPECT_FALSE(loaded);
    // A failed load still hands back a mesh object, but one without collision geometry.
    EXPECT_EQ(mesh->GetCollisionGeometry(), nullptr);
  }

  // A count of zero is valid: the model loads, and the mesh gets a null geometry instead of an
  // empty one.
  bool loaded = false;
  RefPtr<MeshObject> mesh = test::LoadXobBytes(
      CubeWithCollision(WriteModelCollision(std::vector<ModelCollisionEntry>{})), 0, &loaded);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(mesh->GetCollisionGeometry(), nullptr);
}

}  // namespace
}  // namespace tsr
