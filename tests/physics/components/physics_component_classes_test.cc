// The "RigidBody" component class: its declarations, and bodies made from sources (geometry
// definitions or the model's collision geometry), with their mass, state and settings.

#include "physics/components/physics_component_classes.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "physics/bodies/bullet_dynamic_component.h"
#include "physics/bodies/physics_test_world.h"
#include "physics/geometry/collision_geometry.h"
#include "physics/geometry/model_collision.h"
#include "physics/ragdoll/bullet_ragdoll_component.h"
#include "reflection/containers/base_container.h"
#include "support/files/test_paths.h"
#include "support/media/audio_resources.h"
#include "support/process/capture_log.h"
#include "support/reflection/declaration_dump.h"
#include "support/worlds/xob_files.h"
#include "system/io/stream.h"
#include "visual/model/xob_samples.h"
#include "visual/model/xob_writer.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {
namespace {

using test::PhysicsTestWorld;

// Bodies are made here as a program makes them from data: a text is loaded into a container, and
// the container's class creates the component for an entity. The tests then look at the returned
// body, at the entity's physics slot or at Bullet's own objects.
class RigidBodyComponentTest : public ::testing::Test {
 protected:
  RigidBodyComponentTest() {
    PhysicsSettings::Set(&settings_);
    world_.physics.GetDynamicsWorld()->setGravity(btVector3(0, -9.81f, 0));
    // Each layer meets every other, so no expectation here depends on the layers a source gives
    // its shapes.
    world_.physics.GetLayerMatrix().fill(0xFFFFFFFFu);
  }
  // Deletes the entities while the world and the settings still stand. The test world only queues
  // them and destroys them in its own destructor, after this body has run.
  ~RigidBodyComponentTest() override {
    for (Entity* entity : entities_) entity->Delete();
    PhysicsSettings::Set(nullptr);
  }

  // Reads the text with the classes of the walked modules. A text that does not load fails the
  // test here, so a typing error cannot pass for the null that the refusal tests expect from
  // Create.
  RefPtr<BaseContainer> Load(const std::string& text) {
    ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
    CBufferInputStream stream(text.data(), text.size());
    RefPtr<BaseContainer> root;
    LoadContainer(&adapter, root, ResourceName(), &stream, &walk_.registry(), nullptr);
    EXPECT_TRUE(adapter.Succeeded()) << text;
    return root;
  }

  // The place is set before a component is created, so a body made for the entity finds it at
  // height y. A null world is allowed and gives an entity outside any world.
  Entity* NewEntity(float y, EntityWorld* world) {
    Entity* entity = new Entity();
    entity->SetWorld(world);
    EntityTransform place = EntityTransform::Identity();
    place.matrix.position = {0, y, 0};
    entity->SetWorldTransform(place, false);
    entities_.push_back(entity);
    return entity;
  }

  // The body a "RigidBody" source makes for a new entity at height y.
  PhysicsComponent* Create(const std::string& text, float y = 0.0f, Entity* entity = nullptr) {
    RefPtr<BaseContainer> source = Load(text);
    if (!source) return nullptr;
    if (entity == nullptr) entity = NewEntity(y, &world_);
    EntityComponentCreateContext context;
    context.entity = entity;
    // The class comes from the source itself, so the same path serves any component class that a
    // text names. A refusal comes back as null and passes through the cast unchanged.
    auto* component_class = ItemCast<EntityComponentClass>(source->GetClass());
    return static_cast<PhysicsComponent*>(
        component_class->CreateComponent(source.Get(), nullptr, context));
  }

  // Null when the body's shape is not a compound. The cast holds only for Bullet bodies, which is
  // what the "RigidBody" class makes.
  static const btCompoundShape* Compound(const PhysicsComponent* body) {
    const btCollisionShape* shape =
        static_cast<const BulletComponent*>(body)->GetBody()->getCollisionShape();
    return shape->isCompound() ? static_cast<const btCompoundShape*>(shape) : nullptr;
  }

  // Text for a body of count boxes in a row along x, 2 apart: Boxes(3) puts them at 0, 2 and 4.
  static std::string Boxes(int count) {
    std::string text = "RigidBody {\n Geometries {\n";
    for (int i = 0; i < count; ++i) {
      text += "  PhysicsBoxGeometry {\n   Offset " + std::to_string(i * 2) + " 0 0\n  }\n";
    }
    return text + " }\n}\n";
  }

  // Members are destroyed from the last to the first, so the world and its bodies go before the
  // module walk and the settings declared above it.
  PhysicsSettings settings_{4};
  test::ModuleWalk walk_{"EntityModule", "PhysicsModule"};
  PhysicsTestWorld world_;
  std::vector<Entity*> entities_;
};

TEST_F(RigidBodyComponentTest, TheBodyClassesDeclareTheirVariables) {
  // The dump is compared as one text, so a change to the declarations it shows needs the same
  // change in the fixture.
  EXPECT_EQ(test::DumpClasses(walk_, {"RigidBody"}),
            test::ReadFixture("physics/rigid_body_class.txt"));
  EXPECT_EQ(walk_.OrderOf("RigidBody"), 5u);
  EXPECT_EQ(walk_.OrderOf(""), 4u);
}

TEST_F(RigidBodyComponentTest, AUnitBoxDroppedOnAStaticBoxComesToRestAndSleeps) {
  ASSERT_NE(Create("RigidBody {\n Static 1\n Geometries {\n  PhysicsBoxGeometry {\n"
                   "   Extents 10 1 10\n  }\n }\n}\n",
                   0.5f),
            nullptr);
  // Active 1: a body of the default activation (0) starts asleep, in the air until touched.
  PhysicsComponent* body = Create(
      "RigidBody {\n Active 1\n Mass 1\n Geometries {\n  PhysicsBoxGeometry {\n"
      "   Extents 1 1 1\n  }\n }\n}\n",
      5.0f);
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(body->IsDynamic());
  Entity* entity = body->GetOwnerEntity();
  EXPECT_EQ(entity->GetPhysics(), body);
  // Three seconds. The box falls 3.5 units, from its underside at 4.5 to the static top at 1, in
  // about 0.85 seconds, which leaves some two seconds to settle.
  for (int i = 0; i < 180; ++i) world_.physics.Step(1.0f / 60.0f);
  // The static box is centred at 0.5 with height 1, so its top is at 1 and the unit box rests with
  // its centre at 1.5. The tolerance leaves room for the small overlap or gap of a resting
  // contact.
  EXPECT_NEAR(entity->GetWorldTransform().matrix.position.y, 1.5f, 0.02f);
  EXPECT_LT(std::sqrt(LengthSq(body->GetVelocity())), 0.05f);
  // Bullet lets a body sleep only after it has stayed slow for a while, so resting and sleeping
  // are checked three seconds apart.
  for (int i = 0; i < 180; ++i) world_.physics.Step(1.0f / 60.0f);
  EXPECT_FALSE(body->IsActive());
}

TEST_F(RigidBodyComponentTest, SourcesGiveTheirBodies) {
  // The component's mass plus that of every definition that gave a shape.
  PhysicsComponent* body = Create(
      "RigidBody {\n Mass 2\n Geometries {\n  PhysicsBoxGeometry {\n   Mass 0.5\n  }\n"
      "  PhysicsSphereGeometry {\n   Mass 0.25\n  }\n  PhysicsGeometry {\n   Mass 100\n"
      "  }\n }\n}\n");
  ASSERT_NE(body, nullptr);
  // 2 + 0.5 + 0.25. The plain PhysicsGeometry gives no shape, so its 100 is left out of the mass,
  // and it is missing from the count of geometries too.
  EXPECT_FLOAT_EQ(body->GetMass(), 2.75f);
  EXPECT_EQ(body->GetNumGeoms(), 2);
  EXPECT_EQ(body->GetSimulationState(), SimulationState::kDynamic);

  // Static and kinematic at once: a static body made kinematic.
  body = Create(
      "RigidBody {\n Static 1\n Kinematic 1\n Geometries {\n  PhysicsBoxGeometry {\n"
      "  }\n }\n}\n");
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->IsDynamic());
  EXPECT_TRUE(body->IsKinematic());
  // Being kinematic does not show in the simulation state, which stays static; only IsKinematic
  // tells the two apart.
  EXPECT_EQ(body->GetSimulationState(), SimulationState::kStatic);

  // Values of the source reach the body; SimState 0 keeps it out of the world.
  settings_.AddResponseIndex("Heavy", 3);
  // The source names the response index, and the body gets the number registered under that name,
  // so "Heavy" has to be in the settings before this call.
  body = Create(
      "RigidBody {\n SimState 0\n CCDRadius 1\n ResponseIndex \"Heavy\"\n Gravity 0\n"
      " LinearDamping 0.5\n Geometries {\n  PhysicsBoxGeometry {\n  }\n }\n}\n");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetSimulationState(), SimulationState::kNone);
  EXPECT_EQ(body->GetCCDRadius(), 1.0f);
  // Read from Bullet's body, to show that the radius reaches the motion threshold there and is not
  // just stored in the component.
  EXPECT_EQ(static_cast<BulletComponent*>(body)->GetBody()->getCcdMotionThreshold(), 1.0f);
  EXPECT_EQ(body->GetResponseIndex(), 3);
  EXPECT_FALSE(body->IsGravityEnabled());
  EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.5f);

  // Left unset, the class defaults are not applied.
  body = Create("RigidBody {\n Geometries {\n  PhysicsBoxGeometry {\n  }\n }\n}\n");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetCCDRadius(), 0.0f);
  EXPECT_EQ(body->GetResponseIndex(), 0);
  EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.01f);

  // Dynamic compounds keep a tree of their children only above 600.
  body = Create(Boxes(251));
  ASSERT_NE(body, nullptr);
  // Compound is dereferenced unchecked, which relies on a body of this many boxes having a
  // compound shape.
  EXPECT_EQ(Compound(body)->getDynamicAabbTree(), nullptr);
  // 601 is the smallest count above the limit.
  body = Create(Boxes(601));
  ASSERT_NE(body, nullptr);
  EXPECT_NE(Compound(body)->getDynamicAabbTree(), nullptr);
}

TEST_F(RigidBodyComponentTest, AModelGeometryBodyTakesTheComponentMassAlone) {
  // The entry carries no mass of its own, so the 3 expected below can come only from the
  // component.
  std::vector<CollisionGeometryEntry> entries(1);
  entries[0].name = "hull";
  entries[0].transform.SetIdentity();
  entries[0].shape = settings_.CreateBoxShape({1, 1, 1});
  RefPtr<MeshObject> mesh = test::Triangle();
  mesh->SetCollisionGeometry(CollisionGeometry::Create(std::move(entries)));
  const std::string text = "RigidBody {\n ModelGeometry 1\n Mass 3\n}\n";
  // Create makes a fresh entity here, and without a mesh there is no collision geometry to build
  // from, so the class refuses.
  EXPECT_EQ(Create(text), nullptr);  // no mesh yet
  Entity* entity = NewEntity(0, &world_);
  // The mesh has to be on the entity before the component is created, because the shapes are taken
  // from it at that moment.
  entity->SetVObject(mesh.Get(), nullptr, 0);
  PhysicsComponent* body = Create(text, 0, entity);
  ASSERT_NE(body, nullptr);
  EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
  EXPECT_EQ(body->GetNumGeoms(), 1);
}

// The whole way of a model file's collision: the COLL chunk through the builder that the physics
// hooks install (the test world installs them, as the start-up does), then a body of it.
TEST_F(RigidBodyComponentTest, AModelFilesCollisionChunkBecomesItsBody) {
  ModelCollisionEntry entry;
  entry.name = 4;  // the sample cube's part name
  entry.kind = 2;
  entry.placement.SetIdentity();
  entry.size = {2, 2, 2};
  XobModelSource model = MakeCubeXob();
  // The same entry is written twice, so the two geometries expected at the end show that the whole
  // chunk was read and not just its first entry.
  model.chunks_before_lods.push_back(
      {{'C', 'O', 'L', 'L'}, WriteModelCollision(std::vector<ModelCollisionEntry>{entry, entry})});
  bool loaded = false;
  RefPtr<MeshObject> mesh = test::LoadXobBytes(WriteXob(model), 0, &loaded);
  ASSERT_TRUE(loaded);
  Entity* entity = NewEntity(0, &world_);
  entity->SetVObject(mesh.Get(), nullptr, 0);
  PhysicsComponent* body = Create("RigidBody {\n ModelGeometry 1\n Mass 3\n}\n", 0, entity);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetNumGeoms(), 2);
  EXPECT_EQ(entity->GetPhysics(), body);
}

TEST_F(RigidBodyComponentTest, SourcesThatGiveNoBodyAreRefusedSilently) {
  const std::string box = "RigidBody {\n Geometries {\n  PhysicsBoxGeometry {\n  }\n }\n}\n";
  // A second "RigidBody" is refused, and would replace nothing.
  RefPtr<BaseContainer> source = Load(box);
  auto* rigid_body = ItemCast<EntityComponentClass>(source->GetClass());
  // The loaded source stands for a component already in the list: the class does not accept a
  // second one beside it.
  EXPECT_FALSE(rigid_body->IsCompatibleWith(source.Get()));
  PhysicsComponent* first = Create(box);
  ASSERT_NE(first, nullptr);
  Entity* entity = first->GetOwnerEntity();
  // The refused second body leaves the first in the entity's physics slot, as the next line
  // checks.
  EXPECT_EQ(Create(box, 0, entity), nullptr);
  EXPECT_EQ(entity->GetPhysics(), first);

  // The last text differs from the accepted box above only in its mass of -1, so the negative mass
  // alone is the reason for that refusal.
  const char* const refused[] = {
      "RigidBody {\n}\n",                                               // no geometry list
      "RigidBody {\n Geometries {\n  PhysicsGeometry {\n  }\n }\n}\n",  // no kind, no shape
      "RigidBody {\n Mass -1\n Geometries {\n  PhysicsBoxGeometry {\n  }\n }\n}\n",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    // A new entity for each text, so that no refusal can be due to a body left by the text before.
    Entity* plain = NewEntity(0, &world_);
    EXPECT_EQ(Create(text, 0, plain), nullptr);
    EXPECT_EQ(plain->GetPhysics(), nullptr);
  }
  // No physics world.
  Entity* outside = NewEntity(0, nullptr);
  // The same text gave a body above, so only the missing world can cause this refusal.
  EXPECT_EQ(Create(box, 0, outside), nullptr);
}

// A "Ragdoll" waits in its entity's component list until enabled, or drives the entity's
// animated mesh from the start.
TEST_F(RigidBodyComponentTest, ARagdollWaitsOrDrivesItsAnimatedMesh) {
  EXPECT_EQ(walk_.OrderOf("Ragdoll"), 5u);
  test::ScopedResources resources;
  RefPtr<BaseContainer> waiting = Load("Ragdoll {\n Definition \"doll.ragdoll\"\n Mass 80\n}\n");
  RefPtr<BaseContainer> starting =
      Load("Ragdoll {\n Definition \"doll.ragdoll\"\n Active 1\n EnabledOnStart 1\n}\n");
  // Puts the definition under the name that the source refers to, before any component is created.
  // Both sources use that name, so this one entry serves both ragdolls.
  resources.Add(*waiting->GetResourceName(PhysicsRagdollComponentClass::definition_index),
                Load(test::ReadFixture("physics/ragdoll_three_bones.txt")));
  // Takes a loaded container where the fixture's Create takes text, because the waiting source is
  // used more than once.
  auto create = [](BaseContainer* source, Entity* entity) {
    EntityComponentCreateContext context;
    context.entity = entity;
    return ItemCast<BulletRagdollComponent>(ItemCast<EntityComponentClass>(source->GetClass())
                                                ->CreateComponent(source, nullptr, context));
  };
  Entity* entity = NewEntity(0, &world_);
  EXPECT_EQ(create(waiting.Get(), entity), nullptr);  // no mesh
  RefPtr<MeshObject> plain = test::Triangle();
  entity->SetVObject(plain.Get(), nullptr, 0);
  BulletRagdollComponent* ragdoll = create(waiting.Get(), entity);
  ASSERT_NE(ragdoll, nullptr);
  // A waiting ragdoll leaves the physics slot free and has no bodies yet, but it can be found by
  // its class hash and already has the mass from its source.
  EXPECT_EQ(entity->GetPhysics(), nullptr);
  EXPECT_EQ(entity->FindComponent(BulletRagdollComponent::kClassHash), ragdoll);
  EXPECT_FLOAT_EQ(ragdoll->GetMass(), 80.0f);
  EXPECT_EQ(ragdoll->GetBodyCount(), 0u);
  EXPECT_FALSE(
      ItemCast<EntityComponentClass>(waiting->GetClass())->IsCompatibleWith(waiting.Get()));
  // A mesh without bones has nothing to drive.
  EXPECT_NE(test::CaptureLog([&] {
              EXPECT_FALSE(ragdoll->Enable());
            }).find("Can't create ragdoll from other than animated MeshObject"),
            std::string::npos);

  RefPtr<MeshObject> boned = test::Triangle();
  auto skeleton = std::make_unique<Skeleton>();
  skeleton->Allocate(3);
  const char* names[] = {"Pelvis", "Spine", "Head"};
  for (uint32_t i = 0; i < 3; ++i) {
    BonePose pose;
    pose.translation = {0.0f, i == 0 ? 1.0f : 0.5f, 0.0f};
    // The parent index is i - 1: -1 for Pelvis, which has no parent, then 0 for Spine and 1 for
    // Head, a single chain.
    skeleton->SetBone(i, names[i], static_cast<int32_t>(i) - 1, pose);
  }
  // Comes after the loop, when all three bones have their poses.
  skeleton->InvertBindPose();
  boned->SetSkeleton(std::move(skeleton));
  Entity* other = NewEntity(3, &world_);
  other->SetVObject(boned.Get(), nullptr, 0);
  BulletRagdollComponent* started = create(starting.Get(), other);
  ASSERT_NE(started, nullptr);
  // EnabledOnStart puts this ragdoll in the physics slot at once, with its three bodies made,
  // unlike the waiting one.
  EXPECT_EQ(other->GetPhysics(), started);
  EXPECT_EQ(started->GetBodyCount(), 3u);
  auto* animated = ItemCast<MeshObjectAnimatedComponent>(other->GetVisualComponent());
  ASSERT_NE(animated, nullptr);
  // Brings the pose up to date so that the dirty flag is clear; when it is set after the steps,
  // the simulation has set it.
  animated->UpdatePose(other);
  ASSERT_EQ(animated->GetFlags() & kComponentPoseDirty, 0u);
  // A sixth of a second of free fall with nothing underneath, about 0.15 units.
  for (int i = 0; i < 10; ++i) world_.physics.Step(1.0f / 60.0f);
  // The bodies write the bones the animation keeps its hands off; the pelvis, whose children
  // follow it, leaves the pose to be computed again.
  EXPECT_EQ(animated->GetOverrideBlock().keep_mask[0], 0x7u);
  EXPECT_NE(animated->GetFlags() & kComponentPoseDirty, 0u);
  // The pelvis bone keeps its height of 1 within the entity while the entity itself drops below 3:
  // the fall moves the entity, not the root bone.
  EXPECT_NEAR(animated->GetBoneTransforms()[0].position.y, 1.0f, 1e-3f);
  EXPECT_LT(other->GetWorldTransform().matrix.position.y, 3.0f);
}

}  // namespace
}  // namespace tsr
