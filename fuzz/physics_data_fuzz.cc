// libFuzzer target: any bytes as a container text file of physics data. A "PhysicsSettings"
// object becomes the settings object; geometry definitions (up to a cap) become a body whose
// shape is then traced through; a "RigidBody" source becomes a body on a floor, stepped a few
// times; a "RagdollDef" becomes a ragdoll over a small fixed skeleton, stepped a few times.
// Materials name nothing that loads: no resource manager.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "physics/bodies/bullet_component.h"
#include "physics/bodies/physics_test_world.h"
#include "physics/components/physics_component_classes.h"
#include "physics/geometry/geometry_definition.h"
#include "physics/geometry/physics_geometry_classes.h"
#include "physics/ragdoll/bullet_ragdoll_component.h"
#include "physics/ragdoll/ragdoll_definition_classes.h"
#include "physics/ragdoll/ragdoll_pose_source.h"
#include "physics/settings/physics_settings.h"
#include "physics/settings/physics_settings_builder.h"
#include "physics/settings/physics_settings_classes.h"
#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/classes/class_registry.h"
#include "system/io/stream.h"

namespace {

// Geometry definitions taken from one input; the rest are ignored.
constexpr size_t kMaxDefinitions = 64;
// "RigidBody" sources made into bodies, and the steps each world runs.
constexpr uint32_t kMaxBodySources = 8;
constexpr int kSteps = 10;

// The physics descriptors of both groups, registered once and destroyed at exit (some live in
// the small-block allocator's pages, which the leak checker does not scan).
struct PhysicsClasses {
  tsr::ClassRegistry registry;
  std::vector<std::unique_ptr<tsr::BaseClass>> descriptors;
};

tsr::ClassRegistry& Registry() {
  static PhysicsClasses classes;
  static tsr::ClassRegistry* registry = [] {
    tsr::ClassRegistry* made = &classes.registry;
    std::vector<tsr::BaseClass*> made_classes;
    for (auto* r = tsr::BaseClassRegistrator::GetFirst(); r != nullptr; r = r->GetNext()) {
      if (r->GetGroupKey() != tsr::ClassHash("GameProject") &&
          r->GetGroupKey() != tsr::ClassHash("PhysicsModule") &&
          r->GetGroupKey() != tsr::ClassHash("EntityModule")) {
        continue;
      }
      tsr::BaseClass* descriptor = r->CreateClass();
      if (descriptor == nullptr) continue;
      made->AddClass(descriptor);
      made_classes.push_back(descriptor);
      classes.descriptors.emplace_back(descriptor);
    }
    for (tsr::BaseClass* descriptor : made_classes) descriptor->RegisterVariables(made, nullptr);
    return made;
  }();
  return *registry;
}

void TraceThrough(const tsr::PhysicsSettings& settings, std::vector<tsr::PhysicsGeomDesc>& descs) {
  tsr::BulletComponent body;
  body.AttachBody(nullptr, tsr::PhysicsBodyRecord::kStatic);
  if (descs.empty()) return;
  body.BuildCollisionShape(descs.data(), static_cast<int32_t>(descs.size()), {0, 0, 0});
  tsr::Entity* entity = new tsr::Entity();
  tsr::BaseTrace trace;
  trace.start = {0.3f, 50.0f, 0.2f};
  trace.end = {-0.1f, -50.0f, 0.1f};
  trace.flags = tsr::BaseTrace::ALL_CONTACTS;
  tsr::TraceResult hit;
  body.TraceAgainst(entity, trace, hit, 0);
  trace.flags = 0;
  trace.kind = tsr::BaseTrace::kSphere;
  trace.radius = 0.5f;
  body.TraceAgainst(entity, trace, hit, 0);
  entity->Delete();
}

// Each "RigidBody" source as a body above a static floor, stepped a few times.
void SimulateBodies(tsr::PhysicsSettings& settings,
                    const tsr::GenericArray<tsr::RefPtr<tsr::BaseContainer>>& created) {
  uint32_t made = 0;
  for (uint32_t i = 0; i < created.Count() && made < kMaxBodySources; ++i) {
    tsr::BaseContainer* source = created[i].Get();
    auto* component_class =
        source->GetClass() != nullptr
            ? tsr::ItemCast<tsr::PhysicsRigidBodyComponentClass>(source->GetClass())
            : nullptr;
    if (component_class == nullptr) continue;
    ++made;
    tsr::test::PhysicsTestWorld world;
    world.physics.GetLayerMatrix().fill(0xFFFFFFFFu);
    world.physics.GetDynamicsWorld()->setGravity(btVector3(0, -9.81f, 0));
    world.AddBody({tsr::test::Geom(settings.CreateBoxShape({20, 1, 20}), {0, -0.5f, 0})});
    tsr::Entity* entity = new tsr::Entity();
    entity->SetWorld(&world);
    tsr::EntityComponentCreateContext context;
    context.entity = entity;
    component_class->CreateComponent(source, nullptr, context);
    for (int step = 0; step < kSteps; ++step) world.physics.Step(1.0f / 60.0f);
    entity->Delete();
  }
}

// A skeleton of a few bones in a chain, at its bind pose, whose every bone the physics may write.
class ChainPoseSource : public tsr::RagdollPoseSource {
 public:
  ChainPoseSource() {
    const char* names[] = {"Pelvis", "Spine", "Chest", "Neck", "Head", "ArmL", "ArmR", "Tail"};
    skeleton_.Allocate(8);
    for (uint32_t i = 0; i < 8; ++i) {
      tsr::BonePose pose;
      pose.translation = {0.0f, 0.3f, 0.0f};
      skeleton_.SetBone(i, names[i], static_cast<int32_t>(i) - 1, pose);
    }
    skeleton_.InvertBindPose();
    skeleton_.CopyBindPose(poses_);
  }
  const tsr::Skeleton* GetSkeleton() const override { return &skeleton_; }
  const tsr::BonePose* GetBonePoses() const override { return poses_; }
  const tsr::MeshObject* GetMeshObject() const override { return nullptr; }
  void SetExternalBones(const uint64_t (&mask)[tsr::kBoneMaskWords]) override {}
  void ClearExternalBones() override {}
  bool UpdateBoneOverride(tsr::Entity*, uint32_t, const tsr::Matrix34&) override { return true; }
  void MarkPoseDirty() override {}

 private:
  tsr::Skeleton skeleton_;
  tsr::BonePose poses_[8];
};

// A "RagdollDef" root as a ragdoll on a floor: enabled, stepped a few times, disabled.
void SimulateRagdoll(tsr::PhysicsSettings& settings, tsr::BaseContainer* root) {
  if (root == nullptr || root->GetClass() == nullptr ||
      !root->GetClass()->IsA(tsr::RagdollDefClass::kClassHash)) {
    return;
  }
  tsr::test::PhysicsTestWorld world;
  world.physics.GetLayerMatrix().fill(0xFFFFFFFFu);
  world.physics.GetDynamicsWorld()->setGravity(btVector3(0, -9.81f, 0));
  world.AddBody({tsr::test::Geom(settings.CreateBoxShape({20, 1, 20}), {0, -0.5f, 0})});
  tsr::Entity* entity = new tsr::Entity();
  entity->SetWorld(&world);
  auto* ragdoll = new tsr::BulletRagdollComponent(entity, tsr::RefPtr<tsr::BaseContainer>(root), 1);
  ragdoll->SetPoseSource(std::make_unique<ChainPoseSource>());
  ragdoll->EnableGravity(true);
  entity->AddComponent(ragdoll);
  ragdoll->Enable();
  for (int step = 0; step < kSteps; ++step) world.physics.Step(1.0f / 60.0f);
  ragdoll->Disable(true);
  entity->Delete();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  Registry();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tsr::ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  tsr::CBufferInputStream stream(data, size);
  tsr::RefPtr<tsr::BaseContainer> root;
  tsr::GenericArray<tsr::RefPtr<tsr::BaseContainer>> created;
  tsr::LoadContainer(&adapter, root, tsr::ResourceName(), &stream, &Registry(), &created);
  std::unique_ptr<tsr::PhysicsSettings> settings = tsr::BuildPhysicsSettings(root.Get());
  tsr::PhysicsSettings::Set(settings.get());
  std::vector<tsr::PhysicsGeomDesc> descs;
  for (uint32_t i = 0; i < created.Count() && descs.size() < kMaxDefinitions; ++i) {
    tsr::PhysicsGeomDesc desc;
    if (tsr::DescriptorFromDefinition(*created[i], *settings, nullptr, 0x1, desc)) {
      descs.push_back(desc);
    }
  }
  TraceThrough(*settings, descs);
  SimulateBodies(*settings, created);
  SimulateRagdoll(*settings, root.Get());
  tsr::PhysicsSettings::Set(nullptr);
  return 0;
}
