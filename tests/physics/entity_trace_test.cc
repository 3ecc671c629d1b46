// Traces against an entity: its body when it has one, else the mesh it shows, whose hits carry
// the default surface of the physics settings.

#include <gtest/gtest.h>

#include "entity_runtime/entities/entity.h"
#include "entity_runtime/world/default_trace_surface.h"
#include "entity_runtime/world/trace_result.h"
#include "physics/bodies/bullet_component.h"
#include "physics/bodies/physics_test_world.h"
#include "physics/physics_hooks.h"
#include "physics/settings/physics_settings.h"
#include "support/files/resource_names.h"
#include "visual/materials/material.h"
#include "visual/materials/material_class.h"
#include "visual/materials/recording_material_renderer.h"
#include "visual/objects/mesh/mesh_object.h"

namespace tsr {
namespace {

// A body that every trace meets at three quarters of the way.
class HitBody : public BulletComponent {
 public:
  bool TraceAgainst(Entity* entity, BaseTrace& trace, TraceResult& hit, uint32_t extra) override {
    hit.fraction = 0.75f;
    hit.entity = entity;
    return true;
  }
};

// From z = -1 to z = 3 through the triangle: a quarter of the way, one unit long.
constexpr Vector3 kStart{0.25f, 0.25f, -1.0f};
constexpr Vector3 kEnd{0.25f, 0.25f, 3.0f};

// The physics hooks as a program's start-up installs them, removed again afterwards.
class EntityTraceTest : public ::testing::Test {
 protected:
  EntityTraceTest() { InstallPhysicsHooks(); }
  ~EntityTraceTest() override {
    SetDefaultTraceSurfaceSource(nullptr);
    SetDefaultSurfacePropertiesProvider(nullptr);
  }
};

TEST_F(EntityTraceTest, NewMaterialsTakeTheDefaultSurface) {
  RecordingMaterialRenderer renderer;
  MaterialClass material_class{"PlainMaterial", nullptr};
  RefPtr<Material> material(
      new Material(&renderer, &material_class, test::MakeName(0, "plain.tmat")));
  EXPECT_EQ(material->GetSurfaceProperties().Get(),
            PhysicsSettings::GetDefaultSurfaceProperties().Get());
}

TEST_F(EntityTraceTest, AMeshHitReportsItsDistanceAndTheDefaultSurface) {
  Entity* entity = new Entity();
  bool tested = true;
  float distance = 0.0f;
  const SharedItem* surface = nullptr;
  EXPECT_FALSE(entity->TraceVisualMesh(kStart, kEnd, tested, distance, surface));
  EXPECT_FALSE(tested);

  RefPtr<MeshObject> mesh = test::Triangle();
  entity->SetVObject(mesh.Get(), nullptr, 0);
  ASSERT_TRUE(entity->TraceVisualMesh(kStart, kEnd, tested, distance, surface));
  EXPECT_TRUE(tested);
  EXPECT_FLOAT_EQ(distance, 1.0f);
  EXPECT_EQ(surface, PhysicsSettings::GetDefaultSurfaceProperties().Get());

  // A line beside the triangle is traced and misses.
  EXPECT_FALSE(entity->TraceVisualMesh({2, 2, -1}, {2, 2, 3}, tested, distance, surface));
  EXPECT_TRUE(tested);
  entity->Delete();
}

TEST_F(EntityTraceTest, TheBodyAnswersAndTheVisualOnlyWithoutOne) {
  Entity* entity = new Entity();
  RefPtr<MeshObject> mesh = test::Triangle();
  entity->SetVObject(mesh.Get(), nullptr, 0);

  BaseTrace trace;
  trace.start = kStart;
  trace.end = kEnd;
  EXPECT_FALSE(entity->TraceAgainst(trace, 0));  // visuals only when the trace asks for them
  trace.flags = BaseTrace::kTestVisuals;
  ASSERT_TRUE(entity->TraceAgainst(trace, 0));
  EXPECT_FLOAT_EQ(trace.best.fraction, 0.25f);
  EXPECT_FLOAT_EQ(trace.best.second_fraction, 0.25f);
  EXPECT_EQ(trace.best.entity, entity);

  // A body without a shape is never hit, and the visual is not asked.
  entity->SetPhysics(new BulletComponent());
  BaseTrace through_body;
  through_body.start = kStart;
  through_body.end = kEnd;
  through_body.flags = BaseTrace::kTestVisuals;
  EXPECT_FALSE(entity->TraceAgainst(through_body, 0));
  entity->SetPhysics(new HitBody());
  ASSERT_TRUE(entity->TraceAgainst(through_body, 0));
  EXPECT_FLOAT_EQ(through_body.best.fraction, 0.75f);
  EXPECT_EQ(through_body.best.entity, entity);
  entity->Delete();
}

// Linking physics installs nothing: until start-up does, a mesh hit's surface is unknown.
TEST(EntityTraceBeforeStartUpTest, AMeshHitHasNoSurface) {
  Entity* entity = new Entity();
  RefPtr<MeshObject> mesh = test::Triangle();
  entity->SetVObject(mesh.Get(), nullptr, 0);
  bool tested = false;
  float distance = 0.0f;
  const SharedItem* surface = PhysicsSettings::GetDefaultSurfaceProperties().Get();
  ASSERT_TRUE(entity->TraceVisualMesh(kStart, kEnd, tested, distance, surface));
  EXPECT_EQ(surface, nullptr);
  entity->Delete();
}

}  // namespace
}  // namespace tsr
