// Ragdolls over a three-bone skeleton (pelvis, spine, head; 0.5 apart up the y axis): the build
// into bodies, joints and collision blocks, the bones the simulation writes, enabling and
// disabling, the operations over every body, and what a build refuses.

#include "physics/ragdoll/bullet_ragdoll_component.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "physics/bodies/physics_test_world.h"
#include "physics/ragdoll/bullet_bone_component.h"
#include "physics/ragdoll/ragdoll_pose_source.h"
#include "reflection/containers/base_container.h"
#include "support/process/capture_log.h"
#include "support/reflection/declaration_dump.h"
#include "system/io/stream.h"

namespace tsr {
namespace {

using test::CaptureLog;
using test::PhysicsTestWorld;

// A pose source over a skeleton at its bind pose that records the bones written.
class RecordingPoseSource : public RagdollPoseSource {
 public:
  explicit RecordingPoseSource(const Skeleton& skeleton) : skeleton_(skeleton) {
    poses_.resize(static_cast<size_t>(skeleton.GetBoneCount()));
    skeleton.CopyBindPose(poses_.data());
  }
  const Skeleton* GetSkeleton() const override { return &skeleton_; }
  const BonePose* GetBonePoses() const override { return poses_.data(); }
  const MeshObject* GetMeshObject() const override { return nullptr; }
  void SetExternalBones(const uint64_t (&mask)[kBoneMaskWords]) override {
    std::copy(mask, mask + kBoneMaskWords, external);
  }
  void ClearExternalBones() override { std::fill(external, external + kBoneMaskWords, 0); }
  bool UpdateBoneOverride(Entity* entity, uint32_t bone, const Matrix34& matrix) override {
    if (!BoneOverrideBlock::Test(external, bone)) return false;
    written[bone] = matrix;
    return true;
  }
  void MarkPoseDirty() override { pose_dirty = true; }

  uint64_t external[kBoneMaskWords] = {};
  std::map<uint32_t, Matrix34> written;
  bool pose_dirty = false;

 private:
  const Skeleton& skeleton_;
  std::vector<BonePose> poses_;
};

// The test world, whose physics can be hidden from its entities.
class HidingWorld : public PhysicsTestWorld {
 public:
  EntityPhysicsWorld* GetPhysicsWorld() override { return hidden ? nullptr : &physics; }
  bool hidden = false;
};

class BulletRagdollComponentTest : public ::testing::Test {
 protected:
  BulletRagdollComponentTest() {
    PhysicsSettings::Set(&settings_);
    world_.physics.GetLayerMatrix().fill(0xFFFFFFFFu);
    world_.physics.GetDynamicsWorld()->setGravity(btVector3(0, -9.81f, 0));
    skeleton_.Allocate(3);
    const char* names[] = {"Pelvis", "Spine", "Head"};
    for (uint32_t i = 0; i < 3; ++i) {
      BonePose pose;
      pose.translation = {0.0f, i == 0 ? 1.0f : 0.5f, 0.0f};
      skeleton_.SetBone(i, names[i], static_cast<int32_t>(i) - 1, pose);
    }
    skeleton_.InvertBindPose();
  }
  ~BulletRagdollComponentTest() override {
    world_.hidden = false;
    for (Entity* entity : entities_) entity->Delete();
    PhysicsSettings::Set(nullptr);
  }

  RefPtr<BaseContainer> Load(const std::string& text) {
    ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
    CBufferInputStream stream(text.data(), text.size());
    RefPtr<BaseContainer> root;
    LoadContainer(&adapter, root, ResourceName(), &stream, &walk_.registry(), nullptr);
    EXPECT_TRUE(adapter.Succeeded()) << text;
    return root;
  }

  // A ragdoll of the definition on a new entity at `position`, in its component list.
  BulletRagdollComponent* Ragdoll(const std::string& text, const Vector3& position = {0, 0, 0},
                                  const Skeleton* skeleton = nullptr) {
    Entity* entity = new Entity();
    entity->SetWorld(&world_);
    EntityTransform place = EntityTransform::Identity();
    place.matrix.position = position;
    entity->SetWorldTransform(place, false);
    entities_.push_back(entity);
    auto* ragdoll = new BulletRagdollComponent(entity, Load(text), 0x1);
    auto source = std::make_unique<RecordingPoseSource>(skeleton ? *skeleton : skeleton_);
    source_ = source.get();
    ragdoll->SetPoseSource(std::move(source));
    entity->AddComponent(ragdoll);
    return ragdoll;
  }
  static std::string ThreeBones() { return test::ReadFixture("physics/ragdoll_three_bones.txt"); }

  void Run(int steps) {
    for (int i = 0; i < steps; ++i) world_.physics.Step(1.0f / 60.0f);
  }

  // Before the world: the ragdolls its entities still hold read both.
  test::ModuleWalk walk_{"PhysicsModule"};
  Skeleton skeleton_;
  PhysicsSettings settings_{4};
  HidingWorld world_;
  RecordingPoseSource* source_ = nullptr;
  std::vector<Entity*> entities_;
};

TEST_F(BulletRagdollComponentTest, ThreeBonesBecomeBodiesThatDriveTheirBonesAndTheEntity) {
  BulletRagdollComponent* ragdoll = Ragdoll(ThreeBones(), {0, 2, 0});
  Entity* entity = ragdoll->GetOwnerEntity();
  EXPECT_EQ(ragdoll->GetSimulationState(), SimulationState::kNone);
  EXPECT_FALSE(ragdoll->EnableGravity(true));
  ASSERT_TRUE(ragdoll->Enable());
  EXPECT_FALSE(ragdoll->Enable());
  EXPECT_EQ(entity->GetPhysics(), ragdoll);
  EXPECT_EQ(entity->GetComponentCount(), 0u);
  ASSERT_EQ(ragdoll->GetBodyCount(), 3u);
  EXPECT_EQ(ragdoll->GetJointCount(), 2u);
  EXPECT_EQ(world_.physics.GetJointCount(), 2u);
  // Blocked from both sides, in other letter cases: one pair.
  EXPECT_EQ(ragdoll->GetCollisionBlockCount(), 1u);
  EXPECT_EQ(world_.physics.GetIgnoredPairCount(), 1u);
  EXPECT_TRUE(
      world_.physics.IsIgnoredPair(ragdoll->GetBody(0)->GetBody(), ragdoll->GetBody(2)->GetBody()));
  EXPECT_EQ(source_->external[0], 0x7u);
  EXPECT_EQ(ragdoll->GetSimulationState(), SimulationState::kDynamic);
  // Each body sits at its bone in the world: the head at 2 + 1 + 0.5 + 0.5.
  Matrix34 head;
  ragdoll->GetBody(2)->GetWorldTransform(head);
  EXPECT_NEAR(head.position.y, 4.0f, 1e-5f);
  EXPECT_FLOAT_EQ(ragdoll->GetBody(1)->GetMass(), 0.3f);
  // Only the head's joint has springs (on its two angular axes whose limits differ).
  EXPECT_EQ(ragdoll->GetBody(2)->GetRigidBody()->getConstraintRef(0)->getConstraintType(),
            D6_SPRING_CONSTRAINT_TYPE);
  EXPECT_EQ(ragdoll->GetBody(1)->GetRigidBody()->getConstraintRef(0)->getConstraintType(),
            D6_CONSTRAINT_TYPE);

  ragdoll->SetActive(1);
  Run(20);
  ASSERT_EQ(source_->written.size(), 3u);
  // The pelvis body carries the entity with it: the pelvis bone stays where the entity has it.
  EXPECT_LT(entity->GetWorldTransform().matrix.position.y, 1.9f);
  EXPECT_NEAR(source_->written[0].position.y, 1.0f, 1e-3f);
  EXPECT_NEAR(source_->written[0].position.x, 0.0f, 1e-3f);

  ASSERT_TRUE(ragdoll->Disable(true));
  EXPECT_FALSE(ragdoll->Disable(true));
  EXPECT_EQ(entity->GetPhysics(), nullptr);
  EXPECT_EQ(entity->GetComponentCount(), 1u);
  EXPECT_EQ(ragdoll->GetBodyCount(), 0u);
  EXPECT_EQ(world_.physics.GetJointCount(), 0u);
  EXPECT_EQ(world_.physics.GetIgnoredPairCount(), 0u);
  EXPECT_EQ(source_->external[0], 0u);
  EXPECT_TRUE(source_->pose_dirty);
  // Enabled again from the component list.
  EXPECT_TRUE(ragdoll->Enable());
  EXPECT_EQ(ragdoll->GetBodyCount(), 3u);
}

// A bone without geometry gets no body: the next one still writes its own bone, and a root that
// names no bone leaves its children as roots (no joint).
TEST_F(BulletRagdollComponentTest, ABoneWithoutABodyKeepsTheOthersIndices) {
  std::string text = ThreeBones();
  const std::string box = "PhysicsBoxGeometry {\n       Extents 0.3 0.4 0.3\n      }";
  text.replace(text.find(box), box.size(), "PhysicsGeometry {\n      }");
  BulletRagdollComponent* ragdoll = Ragdoll(text);
  ASSERT_TRUE(ragdoll->Enable());
  ASSERT_EQ(ragdoll->GetBodyCount(), 2u);
  EXPECT_EQ(ragdoll->GetBody(1)->GetBoneIndex(), 2);
  EXPECT_EQ(ragdoll->GetJointCount(), 0u);
  EXPECT_EQ(source_->external[0], 0x7u);
  ragdoll->SetActive(1);
  Run(5);
  EXPECT_EQ(source_->written.count(0), 1u);
  EXPECT_EQ(source_->written.count(2), 1u);
  EXPECT_EQ(source_->written.count(1), 0u);
}

TEST_F(BulletRagdollComponentTest, ActivationBoundsAndMass) {
  BulletRagdollComponent* ragdoll = Ragdoll(ThreeBones(), {100, 0, 0});
  ragdoll->SetMass(0.0f);
  // What the next build would hand its bodies: a mass that is no number, or negative, is refused.
  for (float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f}) {
    ragdoll->SetMass(bad);
  }
  EXPECT_EQ(ragdoll->GetMass(), 0.0f);
  ASSERT_TRUE(ragdoll->Enable());
  EXPECT_EQ(ragdoll->GetBody(0)->GetMass(), 0.0f);
  ragdoll->SetActive(1);
  EXPECT_TRUE(ragdoll->SetActive(0));
  EXPECT_FALSE(ragdoll->IsActive());
  EXPECT_FALSE(ragdoll->SetActive(2));
  ragdoll->SetActive(0);
  for (size_t i = 0; i < ragdoll->GetBodyCount(); ++i) {
    EXPECT_EQ(ragdoll->GetBody(i)->GetBody()->getActivationState(), DISABLE_DEACTIVATION);
  }
  Aabb bounds;
  ragdoll->GetWorldBounds(bounds);
  EXPECT_GT(bounds.min.x, 99.0f);
  EXPECT_LT(bounds.max.x, 101.0f);
}

// A ragdoll that made no body does not take the entity's physics, and still answers its layers.
TEST_F(BulletRagdollComponentTest, WhatABuildRefuses) {
  BulletRagdollComponent* empty = Ragdoll(
      "RagdollDef Character {\n {\n  RagdollBone Pelvis {\n   Geometries {\n"
      "    PhysicsGeometry {\n    }\n   }\n  }\n }\n}\n");
  EXPECT_FALSE(empty->Enable());
  EXPECT_EQ(empty->GetOwnerEntity()->GetPhysics(), nullptr);
  EXPECT_EQ(empty->GetInteractionLayer(-1), 0x1u);
  EXPECT_EQ(empty->GetSimulationState(), SimulationState::kNone);

  BulletRagdollComponent* blind = Ragdoll(ThreeBones());
  blind->SetPoseSource(nullptr);
  EXPECT_NE(CaptureLog([&] {
              EXPECT_FALSE(blind->Enable());
            }).find("Can't create ragdoll from other than animated MeshObject"),
            std::string::npos);

  std::string tail = ThreeBones();
  tail.replace(tail.find("\"HEAD\""), 6, "\"Tail\"");
  BulletRagdollComponent* tailed = Ragdoll(tail);
  const std::string log = CaptureLog([&] { EXPECT_TRUE(tailed->Enable()); });
  EXPECT_NE(log.find("Cannot find bone 'Tail'"), std::string::npos);
  EXPECT_LT(log.find("CreateRagdoll"), log.find("Cannot find bone 'Tail'"));
  // The head's own block still stands.
  EXPECT_EQ(tailed->GetCollisionBlockCount(), 1u);

  std::string rough = ThreeBones();
  rough.replace(rough.find("Radius 0.2"), 10, "Radius 0.2\n SurfaceProperties \"gone.surface\"");
  BulletRagdollComponent* unsurfaced = Ragdoll(rough);
  EXPECT_NE(CaptureLog([&] {
              EXPECT_TRUE(unsurfaced->Enable());
            }).find("Cannot find surface property 'gone.surface'. Using default one"),
            std::string::npos);
}

// Body 256 would carry index 0 and move the entity as the root: such a ragdoll is refused.
TEST_F(BulletRagdollComponentTest, MoreBodiesThanIndicesAreRefused) {
  Skeleton wide;
  wide.Allocate(300);
  std::string text = "RagdollDef Wide {\n {\n";
  for (uint32_t i = 0; i < 300; ++i) {
    const std::string name = "b" + std::to_string(i);
    wide.SetBone(i, name.c_str(), 0, BonePose());
    text += "  RagdollBone " + name + " {\n   Mass 0.001\n   Geometries {\n    " +
            "PhysicsSphereGeometry {\n     Radius 0.1\n    }\n   }\n  }\n";
  }
  text += " }\n}\n";
  wide.InvertBindPose();
  BulletRagdollComponent* ragdoll = Ragdoll(text, {0, 0, 0}, &wide);
  const std::string log = CaptureLog([&] { EXPECT_FALSE(ragdoll->Enable()); });
  EXPECT_NE(log.find("Can't create ragdoll of more than 256 bodies"), std::string::npos);
  EXPECT_EQ(ragdoll->GetBodyCount(), 0u);
  EXPECT_EQ(world_.physics.GetDynamicsWorld()->getNumCollisionObjects(), 0);
}

// A line meets the bodies in list order; the contact tells of the last one it meets.
TEST_F(BulletRagdollComponentTest, ALineDownThroughTheRagdollReportsTheLastBodyItMeets) {
  BulletRagdollComponent* ragdoll = Ragdoll(ThreeBones());
  ASSERT_TRUE(ragdoll->Enable());
  Entity* entity = ragdoll->GetOwnerEntity();
  BaseTrace trace;
  trace.start = {0, 10, 0};
  trace.end = {0, -10, 0};
  trace.layer_mask = 0x1;
  TraceResult hit;
  ASSERT_TRUE(ragdoll->TraceAgainst(entity, trace, hit, 0));
  EXPECT_EQ(hit.bone, 2);
  EXPECT_EQ(hit.entity, entity);
  EXPECT_NEAR(hit.fraction, (10.0f - 2.2f) / 20.0f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
  // Asked for layers the ragdoll is not in, the line passes by.
  trace.include_mask = 0x2;
  EXPECT_FALSE(ragdoll->TraceAgainst(entity, trace, hit, 0));
}

// Moving the entity carries every body along, each keeping its place to the others (not every
// body onto the entity's origin).
TEST_F(BulletRagdollComponentTest, MovingTheEntityMovesTheWholeRagdoll) {
  BulletRagdollComponent* ragdoll = Ragdoll(ThreeBones(), {0, 2, 0});
  ASSERT_TRUE(ragdoll->Enable());
  Entity* entity = ragdoll->GetOwnerEntity();
  EntityTransform moved = entity->GetWorldTransform();
  moved.matrix.position = {5, 2, 0};
  entity->SetWorldTransform(moved, true);
  for (size_t i = 0; i < 3; ++i) {
    Matrix34 body;
    ragdoll->GetBody(i)->GetWorldTransform(body);
    EXPECT_NEAR(body.position.x, 5.0f, 1e-4f) << i;
    EXPECT_NEAR(body.position.y, 3.0f + 0.5f * static_cast<float>(i), 1e-4f) << i;
  }
}

// Without its owner's world the ragdoll releases through the world it was built in.
TEST_F(BulletRagdollComponentTest, BodiesGoFromTheWorldTheyWereBuiltIn) {
  BulletRagdollComponent* ragdoll = Ragdoll(ThreeBones());
  ASSERT_TRUE(ragdoll->Enable());
  world_.hidden = true;
  ragdoll->ReleaseBodies();
  EXPECT_EQ(world_.physics.GetJointCount(), 0u);
  EXPECT_EQ(world_.physics.GetIgnoredPairCount(), 0u);
  EXPECT_EQ(world_.physics.GetDynamicsWorld()->getNumCollisionObjects(), 0);
}

}  // namespace
}  // namespace tsr
