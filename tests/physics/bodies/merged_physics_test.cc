// Merged physics: children's shapes in their ancestors' compounds, the stored state of a merged
// body, refusals, chains of three, and the ancestors' entries after a split or a move.

#include "physics/bodies/merged_physics.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "physics/bodies/physics_test_world.h"
#include "physics/geometry/collision_geometry.h"
#include "physics/query/compound_shape.h"
#include "support/process/capture_log.h"

namespace tsr {
namespace {

using test::CaptureLog;
using test::Geom;
using test::PhysicsTestWorld;

class MergedPhysicsTest : public ::testing::Test {
 protected:
  MergedPhysicsTest() {
    PhysicsSettings::Set(&settings_);
    world_.physics.GetLayerMatrix().fill(0xFFFFFFFFu);
  }
  ~MergedPhysicsTest() override { PhysicsSettings::Set(nullptr); }

  static btBoxShape* Box() { return new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)); }

  // A body of two boxes (a compound) at `position`.
  BulletDynamicComponent* Pair(const Vector3& position, uint32_t layers = 0x1) {
    return world_.AddDynamicBody({Geom(Box(), {0, 0, 0}, layers), Geom(Box(), {0, 1, 0}, layers)},
                                 position);
  }
  BulletDynamicComponent* Single(const Vector3& position, uint32_t layers = 0x1) {
    return world_.AddDynamicBody({Geom(Box(), {0, 0, 0}, layers)}, position);
  }

  static Entity* Owner(PhysicsComponent* body) { return body->GetOwnerEntity(); }
  static btCompoundShape* Compound(BulletDynamicComponent* body) {
    return static_cast<btCompoundShape*>(body->GetBody()->getCollisionShape());
  }
  // Where the merged body `key`'s children sit in `body`'s compound (first, count).
  static std::pair<int, int> Entry(BulletDynamicComponent* body, const void* key) {
    int first = -1;
    int count = 0;
    FindMergedBody(Compound(body), key, first, count);
    return {first, count};
  }
  static void Attach(PhysicsComponent* parent, PhysicsComponent* child, const Vector3& offset) {
    EntityTransform local = EntityTransform::Identity();
    local.matrix.position = offset;
    Owner(parent)->AddChild(Owner(child), EntityHierarchyComponent::kNoPivot, true, &local, true);
  }
  static bool Holds(BulletDynamicComponent* body, const btCollisionShape* shape) {
    btCompoundShape* compound = Compound(body);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      if (compound->getChildShape(i) == shape) return true;
    }
    return false;
  }

  // Gives the body's entity a model whose collision geometry is `count` boxes along x.
  RefPtr<MeshObject> GiveModel(PhysicsComponent* body, int count, uint32_t layers = 0x1) {
    std::vector<CollisionGeometryEntry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      entries[i].transform.SetIdentity();
      entries[i].transform.position = {static_cast<float>(i), 0, 0};
      entries[i].layer_mask = layers;
      entries[i].shape = settings_.CreateBoxShape({1, 1, 1});
    }
    RefPtr<MeshObject> mesh = test::Triangle();
    mesh->SetCollisionGeometry(CollisionGeometry::Create(std::move(entries)));
    Owner(body)->SetVObject(mesh.Get(), nullptr, 0);
    return mesh;
  }

  PhysicsSettings settings_{4};
  PhysicsTestWorld world_;
};

TEST_F(MergedPhysicsTest, AStaticChildKeepsItsStateWhileMergedAndGetsItBackWhenSplit) {
  BulletDynamicComponent* parent = Pair({0, 0, 0}, 0x1);
  BulletDynamicComponent* child = Single({3, 0, 0}, 0x4);
  child->ChangeSimulationState(SimulationState::kStatic);
  Attach(parent, child, {3, 0, 0});
  ASSERT_TRUE(child->IsMerged());
  EXPECT_EQ(child->GetSimulationState(), SimulationState::kStatic);  // stored while merged
  EXPECT_FALSE(world_.physics.Contains(child->GetBody()));
  EXPECT_TRUE(parent->HasMergedChildren());
  EXPECT_EQ(Compound(parent)->getNumChildShapes(), 3);
  EXPECT_EQ(GetOwnChildCount(Compound(parent)), 2);
  EXPECT_EQ(parent->GetInteractionLayer(-1), 0x5u);
  // The child sits at its offset in the parent's body frame.
  EXPECT_FLOAT_EQ(Compound(parent)->getChildTransform(2).getOrigin().x(), 3.0f);

  Owner(parent)->SplitPhysics(Owner(child));
  EXPECT_FALSE(child->IsMerged());
  EXPECT_EQ(child->GetSimulationState(), SimulationState::kStatic);
  EXPECT_TRUE(world_.physics.Contains(child->GetBody()));
  EXPECT_FALSE(parent->HasMergedChildren());
  EXPECT_EQ(Compound(parent)->getNumChildShapes(), 2);
  EXPECT_EQ(parent->GetInteractionLayer(-1), 0x1u);
}

TEST_F(MergedPhysicsTest, ShapesOnlyAndASecondMerge) {
  BulletDynamicComponent* parent = Pair({0, 0, 0});
  BulletDynamicComponent* child = Single({3, 0, 0});
  const uint16_t flags = child->GetBodyRecord().flags;
  EXPECT_EQ(parent->MergeChild(Owner(child), true), Owner(parent));
  EXPECT_EQ(child->GetBodyRecord().flags, flags);
  EXPECT_TRUE(world_.physics.Contains(child->GetBody()));
  EXPECT_EQ(Compound(parent)->getNumChildShapes(), 3);
  // Its own geometries are what a merged parent counts.
  EXPECT_EQ(parent->GetNumGeoms(), 2);
  parent->SplitChild(Owner(child), true);
  EXPECT_EQ(Compound(parent)->getNumChildShapes(), 2);
  EXPECT_EQ(parent->GetNumGeoms(), 2);

  Owner(child)->StoreName("wheel");
  Owner(parent)->StoreName("car");
  ASSERT_NE(parent->MergeChild(Owner(child), false), nullptr);
  Entity* again = nullptr;
  const std::string log = CaptureLog([&] { again = parent->MergeChild(Owner(child), false); });
  EXPECT_EQ(again, nullptr);
  EXPECT_NE(log.find("Trying to merge physics to 'car' from 'wheel' which has already been "
                     "merged to different entity!"),
            std::string::npos);
  EXPECT_EQ(Compound(parent)->getNumChildShapes(), 3);
}

// Grandparent, parent and child, each merging: the child's shapes reach the grandparent, leave
// it again with the split, and follow the child when it moves.
TEST_F(MergedPhysicsTest, AChainOfThreeKeepsEveryAncestorInStep) {
  BulletDynamicComponent* grand = Pair({0, 0, 0});
  BulletDynamicComponent* parent = Pair({0, 0, 2});
  BulletDynamicComponent* child = Single({0, 0, 4});
  Attach(grand, parent, {0, 0, 2});
  Attach(parent, child, {0, 0, 2});
  const btCollisionShape* child_shape = child->GetBody()->getCollisionShape();
  ASSERT_TRUE(parent->IsMerged());
  ASSERT_TRUE(child->IsMerged());
  EXPECT_EQ(Compound(grand)->getNumChildShapes(), 5);  // own 2, the parent's 2 and the child
  EXPECT_TRUE(Holds(grand, child_shape));

  // Moving the child moves its shapes in both ancestors.
  EntityTransform local = EntityTransform::Identity();
  local.matrix.position = {1, 0, 2};
  Owner(child)->SetLocalTransform(local);
  const auto [in_parent, one] = Entry(parent, child->GetBody());
  ASSERT_EQ(one, 1);
  const btVector3 at_parent = Compound(parent)->getChildTransform(in_parent).getOrigin();
  EXPECT_NEAR(at_parent.x(), 1.0f, 1e-5f);
  EXPECT_NEAR(at_parent.z(), 2.0f, 1e-5f);
  const auto [in_grand, three] = Entry(grand, parent->GetBody());
  ASSERT_EQ(three, 3);
  const btVector3 at_grand = Compound(grand)->getChildTransform(in_grand + 2).getOrigin();
  EXPECT_NEAR(at_grand.x(), 1.0f, 1e-5f);
  EXPECT_NEAR(at_grand.z(), 4.0f, 1e-5f);

  // Split from the parent, the child leaves the grandparent too, whose shapes would otherwise
  // dangle once the child goes.
  Owner(parent)->SplitPhysics(Owner(child));
  EXPECT_FALSE(Holds(grand, child_shape));
  EXPECT_EQ(Compound(grand)->getNumChildShapes(), 4);
  Owner(child)->SetPhysics(nullptr);
  btVector3 min;
  btVector3 max;
  grand->GetBody()->getCollisionShape()->getAabb(btTransform::getIdentity(), min, max);
  world_.physics.Step(1.0f / 60.0f);
}

// The middle of a chain takes its model's geometry: it leaves the grandparent before its old
// shapes go, and both it and its merged child are back in the grandparent's compound after.
TEST_F(MergedPhysicsTest, NewGeometryOfAMergedBodyReachesItsAncestorsAndKeepsItsChildren) {
  BulletDynamicComponent* grand = Pair({0, 0, 0});
  BulletDynamicComponent* parent = Pair({0, 0, 2});
  BulletDynamicComponent* child = Single({0, 0, 4}, 0x4);
  Attach(grand, parent, {0, 0, 2});
  Attach(parent, child, {0, 0, 2});
  ASSERT_EQ(Compound(grand)->getNumChildShapes(), 5);  // own 2, the parent's 2 and the child
  const btCollisionShape* child_shape = child->GetBody()->getCollisionShape();
  RefPtr<MeshObject> model = GiveModel(parent, 3, 0x2);

  ASSERT_TRUE(parent->UpdateGeometries(0xFFFFFFFFu, 0));
  EXPECT_TRUE(parent->IsMerged());
  EXPECT_FALSE(world_.physics.Contains(parent->GetBody()));
  EXPECT_EQ(Entry(parent, child->GetBody()).second, 1);
  EXPECT_TRUE(Holds(parent, child_shape));
  EXPECT_EQ(Compound(grand)->getNumChildShapes(), 6);  // own 2, the parent's 3 and the child's
  EXPECT_EQ(Entry(grand, parent->GetBody()).second, 4);
  EXPECT_TRUE(Holds(grand, child_shape));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Holds(grand, Compound(parent)->getChildShape(i)));
  }
  EXPECT_EQ(grand->GetInteractionLayer(-1), 0x7u);
  world_.physics.Step(1.0f / 60.0f);  // the grandparent's compound holds no freed shape
}

// A child shape moved or given other layers in a merged body is moved or changed in each
// ancestor's copy too; a body's own layer change leaves the copies of its merged children alone.
TEST_F(MergedPhysicsTest, GeometryChangesOfAMergedBodyReachItsAncestors) {
  BulletDynamicComponent* grand = Pair({0, 0, 0});
  BulletDynamicComponent* parent = Pair({0, 0, 2});
  BulletDynamicComponent* child = Pair({0, 0, 4});
  Attach(grand, parent, {0, 0, 2});
  Attach(parent, child, {0, 0, 2});
  const auto [in_parent, two] = Entry(parent, child->GetBody());
  ASSERT_EQ(two, 2);
  const auto [in_grand, four] = Entry(grand, parent->GetBody());
  ASSERT_EQ(four, 4);

  Matrix34 moved;
  moved.SetIdentity();
  moved.position = {0, 3, 0};
  ASSERT_TRUE(child->SetGeomTransform(1, moved, true));
  const btVector3 at_parent = Compound(parent)->getChildTransform(in_parent + 1).getOrigin();
  EXPECT_NEAR(at_parent.y(), 3.0f, 1e-5f);
  EXPECT_NEAR(at_parent.z(), 2.0f, 1e-5f);
  const btVector3 at_grand = Compound(grand)->getChildTransform(in_grand + 3).getOrigin();
  EXPECT_NEAR(at_grand.y(), 3.0f, 1e-5f);
  EXPECT_NEAR(at_grand.z(), 4.0f, 1e-5f);

  child->SetInteractionLayer(0x8, -1);
  EXPECT_EQ(GetCompoundChildMask(Compound(parent), in_parent), 0x8u);
  EXPECT_EQ(GetCompoundChildMask(Compound(grand), in_grand + 3), 0x8u);
  EXPECT_EQ(grand->GetInteractionLayer(-1), 0x9u);

  parent->SetInteractionLayer(0x2, -1);
  EXPECT_EQ(GetCompoundChildMask(Compound(parent), 0), 0x2u);
  EXPECT_EQ(GetCompoundChildMask(Compound(parent), in_parent), 0x8u);
  EXPECT_EQ(GetCompoundChildMask(Compound(grand), in_grand), 0x2u);
  EXPECT_EQ(GetCompoundChildMask(Compound(grand), in_grand + 2), 0x8u);
  EXPECT_EQ(grand->GetInteractionLayer(-1), 0xBu);
}

TEST_F(MergedPhysicsTest, AMergedBodyThatGoesTakesItsShapesFromItsAncestors) {
  BulletDynamicComponent* parent = Pair({0, 0, 0});
  BulletDynamicComponent* child = Single({3, 0, 0});
  Attach(parent, child, {3, 0, 0});
  ASSERT_EQ(Compound(parent)->getNumChildShapes(), 3);
  Owner(child)->SetPhysics(nullptr);
  EXPECT_EQ(Compound(parent)->getNumChildShapes(), 2);
  EXPECT_FALSE(parent->HasMergedChildren());
}

}  // namespace
}  // namespace tsr
