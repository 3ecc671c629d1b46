// Static and kinematic bodies: transforms from entity records, activity, world membership under
// the lock, shapes built from descriptors, per-geometry layers and the refusal of indices past
// the children.

#include "physics/bodies/bullet_component.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "physics/bodies/physics_test_world.h"
#include "physics/geometry/collision_geometry.h"
#include "physics/query/compound_shape.h"
#include "physics/query/shape_tag.h"

namespace tsr {
namespace {

using test::Geom;
using test::PhysicsTestWorld;

// Exercises bodies in two settings: bare components attached to no entity, for shape building and
// transforms, and bodies of entities in a PhysicsTestWorld, for locking, activity and layers.
// Record makes entity transforms whose axis length, scale and second scale can be set
// independently. The fixture installs the settings and lends one box to the bodies, so tests can
// compare shape pointers. Tests with a world delete their entity before the world and the box go.
// The model tests further down feed collision geometry into bodies instead of loose descriptors.
EntityTransform Record(float axis_length, float scale = 1.0f, float second = -1.0f) {
  EntityTransform t = EntityTransform::Identity();
  t.matrix.axes.right = {axis_length, 0, 0};
  t.matrix.axes.up = {0, axis_length, 0};
  t.matrix.axes.forward = {0, 0, axis_length};
  t.matrix.position = {1, 2, 3};
  t.scale = scale;
  t.second_scale = second;
  return t;
}

class BulletComponentTest : public ::testing::Test {
 protected:
  // The box is the test's: named, so no body deletes it.
  BulletComponentTest() {
    PhysicsSettings::Set(&settings_);
    TagOf(&box_).name = "box";
  }
  ~BulletComponentTest() override {
    // The settings are installed as a pointer to a member, so it must be cleared before that
    // member is destroyed.
    PhysicsSettings::Set(nullptr);
    // Bullet does not free what a shape's user pointer refers to, so the tag is deleted here, cast
    // back to its own type first.
    delete static_cast<ShapeTag*>(box_.getUserPointer());
  }

  PhysicsSettings settings_{4};
  btBoxShape box_{btVector3(1, 1, 1)};
};

// One input record with the results expected from TransformFromEntity: the scale it reports, the
// first axis it leaves in the body's transform, and its return value.
struct TransformCase {
  const char* name;
  EntityTransform record;
  float scale;
  float axis_x;  // the body's first axis, x component
  bool second;
};

TEST_F(BulletComponentTest, TransformFromEntityNormalisesScaledAxes) {
  // The right and forward axes stay 2 long while up becomes 3. The expected scale is 3, the length
  // of up and not the record's own 2, and the call returns true.
  EntityTransform upright = Record(2.0f, 2.0f, 0.5f);
  upright.matrix.axes.up = {0, 3, 0};
  const TransformCase cases[] = {
      {"unit", Record(1.0f), 1.0f, 1.0f, false},
      {"within tolerance", Record(1.00005f, 1.00005f), 1.0f, 1.00005f, false},
      {"beyond tolerance", Record(1.001f, 1.001f), 1.001f, 1.0f, false},
      {"doubled", Record(2.0f, 2.0f), 2.0f, 1.0f, false},
      {"zero axes", Record(0.0f, 0.0f), 0.0f, 1.0f, false},
      {"second scale", upright, 3.0f, 1.0f, true},
  };
  BulletComponent body;
  for (const TransformCase& c : cases) {
    btTransform out;
    // No case expects -1, so a call that left the scale unwritten would fail the comparison.
    float scale = -1.0f;
    EXPECT_EQ(body.TransformFromEntity(out, scale, c.record), c.second) << c.name;
    EXPECT_FLOAT_EQ(scale, c.scale) << c.name;
    EXPECT_FLOAT_EQ(out.getBasis()[0][0], c.axis_x) << c.name;
    // Every record sits at x = 1, but zero axes give an identity basis at the origin instead, so
    // that case expects 0.
    const float origin_x = c.scale == 0.0f ? 0.0f : 1.0f;
    EXPECT_FLOAT_EQ(out.getOrigin().x(), origin_x) << c.name;
  }
}

TEST_F(BulletComponentTest, AnUnchangedTransformTakesNoLock) {
  PhysicsTestWorld world;
  Entity* entity = world.AddBody({Geom(&box_)});
  BulletComponent* body = PhysicsTestWorld::Body(entity);
  // Places the body before the trace thread starts, so that the second call below has nothing to
  // change.
  body->SetTransform(Record(1.0f));
  // Another thread's trace is running: a change would wait for it, no change must not.
  std::atomic<bool> done{false};
  std::thread trace([&] {
    world.physics.GetLock().BeginQuery();
    while (!done) std::this_thread::yield();
    world.physics.GetLock().EndQuery();
  });
  while (world.physics.GetLock().GetQueryCount() == 0) std::this_thread::yield();
  // The query ends only once done is set on the next line. If this call waited for running
  // queries, the test would hang here instead of failing an expectation.
  body->SetTransform(Record(1.0f));
  done = true;
  trace.join();
  Matrix34 placed;
  EXPECT_FLOAT_EQ(body->GetWorldTransform(placed).position.y, 2.0f);
  entity->Delete();
}

TEST_F(BulletComponentTest, SetActiveReportsTheFormerActivity) {
  PhysicsTestWorld world;
  Entity* entity = world.AddBody({Geom(&box_)});
  BulletComponent* body = PhysicsTestWorld::Body(entity);
  btCollisionObject* object = body->GetBody();
  object->setActivationState(ISLAND_SLEEPING);
  EXPECT_FALSE(body->SetActive(2));
  EXPECT_EQ(object->getActivationState(), DISABLE_DEACTIVATION);
  EXPECT_TRUE(body->SetActive(0));  // never-deactivating stays so
  EXPECT_EQ(object->getActivationState(), DISABLE_DEACTIVATION);
  // Bullet's setActivationState ignores requests to leave DISABLE_DEACTIVATION or
  // DISABLE_SIMULATION, so the test needs the forcing variant to reach the next two states.
  object->forceActivationState(DISABLE_SIMULATION);
  EXPECT_FALSE(body->SetActive(0));
  EXPECT_EQ(object->getActivationState(), DISABLE_SIMULATION);
  object->forceActivationState(ACTIVE_TAG);
  EXPECT_TRUE(body->SetActive(0));
  EXPECT_EQ(object->getActivationState(), ISLAND_SLEEPING);
  entity->Delete();
}

// Leaving the world is a membership change: it waits for another thread's running trace.
TEST_F(BulletComponentTest, LeavingTheWorldWaitsForRunningTraces) {
  PhysicsTestWorld world;
  Entity* entity = world.AddBody({Geom(&box_)});
  BulletComponent* body = PhysicsTestWorld::Body(entity);
  EXPECT_EQ(body->GetSimulationState(), SimulationState::kStatic);
  std::atomic<bool> held{false};
  std::atomic<bool> removed{false};
  std::thread trace([&] {
    world.physics.GetLock().BeginQuery();
    // Set only after the query has begun, so the main thread cannot try to leave the world before
    // there is a trace to wait for.
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // removed is set after ChangeSimulationState returns, so it must still be false while this
    // query is open.
    EXPECT_FALSE(removed.load());
    world.physics.GetLock().EndQuery();
  });
  while (!held) std::this_thread::yield();
  body->ChangeSimulationState(SimulationState::kNone);
  removed = true;
  trace.join();
  EXPECT_EQ(body->GetSimulationState(), SimulationState::kNone);
  EXPECT_EQ(world.physics.GetDynamicsWorld()->getNumCollisionObjects(), 0);
  entity->Delete();
}

TEST_F(BulletComponentTest, OneIdentityDescriptorBecomesTheShapeAndAnOffsetMakesACompound) {
  BulletComponent single;
  single.AttachBody(nullptr, PhysicsBodyRecord::kStatic);
  PhysicsGeomDesc plain = Geom(&box_, {0, 0, 0}, 0x4);
  ASSERT_TRUE(single.BuildCollisionShape(&plain, 1, {0, 0, 0}));
  EXPECT_EQ(single.GetBody()->getCollisionShape(), &box_);
  // With the box used directly there is no compound child to point at, hence -1, yet the body
  // still counts one geometry.
  EXPECT_EQ(plain.child_index, -1);
  EXPECT_EQ(single.GetInteractionLayer(-1), 0x4u);
  EXPECT_EQ(single.GetNumGeoms(), 1);

  BulletComponent offset;
  offset.AttachBody(nullptr, PhysicsBodyRecord::kStatic);
  PhysicsGeomDesc moved = Geom(&box_);
  // The offset is subtracted from the geometry's own position: 0 - 1 puts the child at y = -1. A
  // lone geometry that is no longer at identity needs a compound to hold that placement.
  ASSERT_TRUE(offset.BuildCollisionShape(&moved, 1, {0, 1, 0}));
  ASSERT_TRUE(IsCompoundShape(offset.GetBody()->getCollisionShape()));
  EXPECT_EQ(moved.child_index, 0);
  EXPECT_FLOAT_EQ(offset.GetGeomDirectPosition(0).y, -1.0f);
}

TEST_F(BulletComponentTest, ManyUnindexedGeometriesOfAStaticBodyUseTheTree) {
  // The two counts straddle the limit: 250 children stay without the tree and 251 get it.
  for (int count : {250, 251}) {
    std::vector<PhysicsGeomDesc> descs(static_cast<size_t>(count), Geom(&box_));
    BulletComponent body;
    body.AttachBody(nullptr, PhysicsBodyRecord::kStatic);
    ASSERT_TRUE(body.BuildCollisionShape(descs.data(), count, {0, 0, 0}));
    EXPECT_EQ(UsesDynamicTree(body.GetBody()->getCollisionShape()), count > 250) << count;
    EXPECT_EQ(body.GetNumGeoms(), count);
  }
}

TEST_F(BulletComponentTest, GeometryLayersTransformsAndIndicesPastTheChildren) {
  PhysicsTestWorld world;
  Entity* entity = world.AddBody({Geom(&box_, {0, 0, 0}, 0x1), Geom(&box_, {0, 3, 0}, 0x2)});
  BulletComponent* body = PhysicsTestWorld::Body(entity);
  EXPECT_EQ(body->GetInteractionLayer(-1), 0x3u);

  body->SetInteractionLayer(0x8, 1);
  EXPECT_EQ(body->GetInteractionLayer(1), 0x8u);
  // The index -1 reads the union of the children's layers: 0x1 | 0x8 = 0x9, where it was 0x1 | 0x2
  // = 0x3 before.
  EXPECT_EQ(body->GetInteractionLayer(-1), 0x9u);
  body->SetInteractionLayer(0x4, 2);  // no third child: refused, nothing changes
  body->SetInteractionLayer(0x4, 99);
  EXPECT_EQ(body->GetInteractionLayer(-1), 0x9u);
  // Writing with -1 replaces the layer of both children, so the union shrinks to 0x4 as well.
  body->SetInteractionLayer(0x4, -1);
  EXPECT_EQ(body->GetInteractionLayer(0), 0x4u);
  EXPECT_EQ(body->GetInteractionLayer(1), 0x4u);
  EXPECT_EQ(body->GetInteractionLayer(-1), 0x4u);

  Matrix34 place;
  body->GetGeomDirectTransform(place, 1);
  EXPECT_FALSE(body->SetGeomTransform(1, place, true));  // unchanged
  place.position.y = 5.0f;
  EXPECT_TRUE(body->SetGeomTransform(1, place, true));
  EXPECT_FLOAT_EQ(body->GetGeomPosition(1).y, 5.0f);
  EXPECT_FALSE(body->SetGeomTransform(7, place, true));
  // A transform or CCD values that are not finite are refused and change nothing.
  Matrix34 broken = place;
  broken.position.x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(body->SetGeomTransform(1, broken, true));
  EXPECT_FLOAT_EQ(body->GetGeomPosition(1).y, 5.0f);
  body->EnableCCD(0.5f, 0.25f);
  // Each of these two calls has one finite value, and that one must not be stored either: the pair
  // 0.5 and 0.25 stays whole.
  body->EnableCCD(std::numeric_limits<float>::infinity(), 0.1f);
  body->EnableCCD(0.1f, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(body->GetBody()->getCcdMotionThreshold(), 0.5f);
  EXPECT_EQ(body->GetBody()->getCcdSweptSphereRadius(), 0.25f);

  // Script indices past the children answer nothing instead of reading beyond them.
  CollisionGeometryEntry info;
  EXPECT_TRUE(body->GetGeomInfo(1, info));
  EXPECT_EQ(info.kind, 2);
  EXPECT_FALSE(body->GetGeomInfo(2, info));
  EXPECT_FALSE(body->GetGeomInfo(-1, info));
  Vector3 min;
  Vector3 max;
  EXPECT_FALSE(body->GetGeomWorldBounds(5, min, max));
  EXPECT_FALSE(body->GetGeomDirectBounds(5, min, max));
  GenericArray<SurfaceProperties*> surfaces;
  EXPECT_FALSE(body->GetGeomSurfaces(5, surfaces));
  EXPECT_TRUE(body->GetGeomSurfaces(0, surfaces));
  EXPECT_EQ(surfaces.Count(), 1u);
  // Both children use the same named box, and the search returns the first match.
  EXPECT_EQ(body->FindGeom("box"), 0);
  EXPECT_EQ(body->FindGeom("nothing"), -1);
  entity->Delete();
}

// A body built over a model's collision geometry, as UpdateGeometries leaves it.
class ModelBody : public BulletComponent {
 public:
  // The parameter holds a reference while the descriptors are filled and the shape is built. The
  // final move hands that reference to the body.
  void Use(RefPtr<CollisionGeometry> geometry) {
    std::vector<PhysicsGeomDesc> descs;
    geometry->FillDescriptors(descs, 0xFFFFFFFFu, 0);
    BuildCollisionShape(descs.data(), static_cast<int32_t>(descs.size()), {0, 0, 0});
    collision_geometry_ = std::move(geometry);
  }
};

// Every bone moves its geometry 10 along x.
class ShiftingPose : public GeometryPoseSource {
 public:
  bool ApplyBone(int32_t bone, const Matrix34& local, Matrix34& out) const override {
    // The bone index is ignored and the shift is applied whenever asked, so which geometries move
    // depends only on which ones the body asks about.
    out = local;
    out.position.x += 10.0f;
    return true;
  }
};

TEST_F(BulletComponentTest, BoneBoundGeometriesFollowThePoseFromBoneZeroOn) {
  std::vector<CollisionGeometryEntry> entries(3);
  // The -1 marks a geometry bound to no bone, which must stay at x = 0. Index 0 is a valid bone
  // and must not be mistaken for unbound.
  const int32_t bones[] = {0, -1, 2};
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].name = "part" + std::to_string(i);
    entries[i].bone = bones[i];
    entries[i].transform.SetIdentity();
    entries[i].shape = settings_.CreateBoxShape({1, 1, 1});
  }
  ModelBody body;
  body.AttachBody(nullptr, PhysicsBodyRecord::kStatic);
  body.Use(CollisionGeometry::Create(std::move(entries)));
  body.UpdateGeometryBones(ShiftingPose(), true);
  EXPECT_FLOAT_EQ(body.GetGeomPosition(0).x, 10.0f);  // bone 0 is a bone
  EXPECT_FLOAT_EQ(body.GetGeomPosition(1).x, 0.0f);
  EXPECT_FLOAT_EQ(body.GetGeomPosition(2).x, 10.0f);
}

// Two boxes of a model, on layer 0.
RefPtr<CollisionGeometry> TwoBoxes(const PhysicsSettings& settings) {
  std::vector<CollisionGeometryEntry> entries(2);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].name = "box" + std::to_string(i);
    entries[i].transform.SetIdentity();
    entries[i].transform.position = {0, static_cast<float>(i) * 3.0f, 0};
    entries[i].shape = settings.CreateBoxShape({1, 1, 1});
    entries[i].layer_mask = 0x1;
  }
  return CollisionGeometry::Create(std::move(entries));
}

TEST_F(BulletComponentTest, UpdateGeometriesSharesTheModelsShapeUntilGeometriesAreAdded) {
  PhysicsTestWorld world;
  Entity* entity = world.AddBody({Geom(&box_)});
  BulletComponent* body = PhysicsTestWorld::Body(entity);
  EXPECT_FALSE(body->UpdateGeometries(0xFFFFFFFFu, 0));  // no model yet

  RefPtr<MeshObject> mesh = test::Triangle();
  RefPtr<CollisionGeometry> geometry = TwoBoxes(settings_);
  mesh->SetCollisionGeometry(geometry);
  entity->SetVObject(mesh.Get(), nullptr, 0);
  ASSERT_TRUE(body->UpdateGeometries(0xFFFFFFFFu, 0));
  // The pointers are equal because the body uses the model's own shape, and the box it was created
  // with no longer counts among its geometries.
  EXPECT_EQ(body->GetBody()->getCollisionShape(), geometry->GetPrebuiltShape());
  EXPECT_EQ(body->GetCollisionGeometry(), geometry.Get());
  EXPECT_EQ(body->GetNumGeoms(), 2);
  EXPECT_TRUE(body->UpdateGeometries(0xFFFFFFFFu, 0));  // the same model: nothing to do

  // A body-own geometry turns the shared shape into a private copy first.
  PhysicsGeomDesc extra = Geom(&box_, {0, 9, 0}, 0x2);
  ASSERT_TRUE(body->BuildCollisionShape(&extra, 1, {0, 0, 0}));
  EXPECT_NE(body->GetBody()->getCollisionShape(), geometry->GetPrebuiltShape());
  EXPECT_EQ(body->GetNumGeoms(), 3);
  // The model's shape keeps its two children while the body has 2 + 1 = 3, so other users of the
  // model do not see the addition.
  EXPECT_EQ(GetCompoundChildCount(geometry->GetPrebuiltShape()), 2);
  EXPECT_EQ(body->GetInteractionLayer(-1), 0x3u);
  // The added geometry goes after the model's, so the indices of the model's parts stay valid.
  EXPECT_EQ(body->FindGeom("box1"), 1);
  entity->Delete();
}

}  // namespace
}  // namespace tsr
