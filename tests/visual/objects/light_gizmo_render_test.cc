// What the shared light gizmo files for a frame: one draw record for every render thread, one
// instance per gizmo that is large, bright and facing enough, under depth keys quantised more
// coarsely the farther they are.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "reflection/containers/base_container.h"
#include "support/reflection/declaration_dump.h"
#include "visual/materials/material.h"
#include "visual/materials/material_class.h"
#include "visual/materials/recording_material_renderer.h"
#include "visual/objects/light_source_visualization_component.h"
#include "visual/objects/light_source_visualization_object.h"
#include "visual/objects/mesh/draw/mesh_draw.h"
#include "visual/render/recording_render_view.h"

namespace tsr {
namespace {

// The renderer's gizmo material class, as the host declares it.
class LightSourceMaterialClass : public MaterialClass {
  TSR_TYPED_ITEM(LightSourceMaterialClass, MaterialClass);

 public:
  LightSourceMaterialClass() : MaterialClass("LightSourceMaterial", nullptr) {}
};

// An entity whose tint is given.
class TintedEntity : public Entity {
 public:
  uint32_t GetColor() const override { return tint; }
  uint32_t tint = 0xFFFFFFFFu;
};

class LightGizmoRenderTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kPass = 6;

  LightGizmoRenderTest() : walk_("EntityModule") {
    previous_ = SetMaterialRenderer(&renderer_);
    gizmo_class_ = static_cast<LightSourceVisualizationComponentClass*>(
        walk_.registry().FindByName("LightSourceVisualizationObject"));
    ResourceName name;
    ResourceNameFromPath(name, DynStringBase("m/gizmo.tmat"));
    material_ = RefPtr<Material>(new Material(&renderer_, &material_class_, name));
    material_->SetTechniquePass(true, kPass);
    material_->SetSortIds(-2, 5);
    renderer_.materials["m/gizmo.tmat"] = material_;
    view_.camera_position = {0, 0, 0};
    view_.camera_forward = {0, 0, 1};
    view_.BeginFrame(1);
    frame_.Begin(1);
  }
  ~LightGizmoRenderTest() override {
    for (Entity* entity : entities_) entity->Delete();
    SetMaterialRenderer(previous_);
  }

  // A gizmo entity at `position` facing `forward` (its z axis) with these properties.
  TintedEntity* Gizmo(const Vector3& position, const Vector3& forward,
                      std::initializer_list<std::pair<const char*, const char*>> values) {
    RefPtr<BaseContainer> source = gizmo_class_->CreateContainer(ResourceName());
    source->SetValueText(gizmo_class_->FindVariable("Material"), "m/gizmo.tmat");
    for (const auto& [variable, text] : values) {
      source->SetValueText(gizmo_class_->FindVariable(variable), text);
    }
    auto* entity = new TintedEntity();
    Matrix34 world;
    world.axes.FromDirectionAndUp(forward, {0, 1, 0});
    world.axes.right = Cross(world.axes.up, world.axes.forward);
    world.position = position;
    entity->SetWorldTransformFromMatrix(world, false);
    EntityComponentCreateContext context;
    context.entity = entity;
    EXPECT_NE(gizmo_class_->CreateComponent(source.Get(), nullptr, context), nullptr);
    entities_.push_back(entity);
    entries_.push_back({entity, kInstanceNear, 0, 0, 0, 0, 0});
    return entity;
  }
  void Render() {
    CommonLightSourceVisualizationObjectHolder::Get().Acquire()->Render(
        entries_, 0, static_cast<uint32_t>(entries_.size()), view_, frame_, 0);
  }
  std::vector<DrawItem> Items() const { return view_.ItemsIn(kPass + 1); }

  test::ModuleWalk walk_;
  RecordingMaterialRenderer renderer_;
  MaterialRenderer* previous_ = nullptr;
  LightSourceMaterialClass material_class_;
  RefPtr<Material> material_;
  LightSourceVisualizationComponentClass* gizmo_class_ = nullptr;
  RecordingRenderView view_;
  RenderFrame frame_;
  std::vector<Entity*> entities_;
  std::vector<MeshInstanceEntry> entries_;
};

TEST_F(LightGizmoRenderTest, FilesOneInstancePerVisibleGizmoUnderOneRecord) {
  const Vector3 toward_camera{0, 0, -1};
  TintedEntity* plain =
      Gizmo({1, 2, 10}, toward_camera, {{"Size", "0.5"}, {"LV", "2"}, {"Color", "1 0.5 0 1"}});
  Gizmo({0, 0, 10}, toward_camera, {{"Size", "0.0005"}});   // too small
  Gizmo({0, 0, 10}, toward_camera, {{"LV", "-21"}});        // too dark
  Gizmo({0, 0, 10}, {0, 0, 1}, {{"ConeAngle", "90"}});      // a spot seen from behind
  Gizmo({0, 0, 10}, toward_camera, {{"ConeAngle", "90"}});  // the same spot facing the camera
  Gizmo({0, 0, 10}, toward_camera, {{"ConeAngle", "1"}});   // too narrow to show
  entries_.push_back({plain, 0, 0, 0, 0, 0, 0});            // not flagged for drawing
  Render();

  const std::vector<DrawItem> items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(view_.draw_records, 1u);
  EXPECT_EQ(view_.instance_records, 2u);
  EXPECT_EQ(items[0].record, items[1].record);
  EXPECT_EQ(items[0].record->material, material_.Get());
  const LightGizmoInstance* first = LightGizmoInstanceOf(items[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->entity, plain);
  EXPECT_EQ(first->colour, 0xFFFF8000u);
  EXPECT_FLOAT_EQ(first->brightness, 4.0f);
  EXPECT_FLOAT_EQ(first->intensity, 0.5f);
  EXPECT_FLOAT_EQ(first->rows[0][3], 1.0f);  // the position relative to the camera
  EXPECT_FLOAT_EQ(first->rows[2][3], 10.0f);
  EXPECT_EQ(first->material, material_.Get());
  const LightGizmoInstance* spot = LightGizmoInstanceOf(items[1]);
  ASSERT_NE(spot, nullptr);
  EXPECT_FLOAT_EQ(spot->brightness, 1.0f);  // on the cone's axis
}

TEST_F(LightGizmoRenderTest, DepthKeysAreQuantisedByDistance) {
  // The gizmo's front at the camera: the view's offset sets the depth.
  Gizmo({0, 0, 0.25f}, {0, 0, -1}, {{"Size", "0.5"}});
  struct Case {
    float depth;
    uint64_t depth_field;
  };
  const Case cases[] = {{2999, 0xFFFFF - 2999},
                        {4567, 0xFFFFF - 4560},
                        {6543, 0xFFFFF - 6500},
                        {9950, 0xFFFFF - 9900},
                        // Behind the camera and past the 20 bits the field is clamped rather
                        // than spilling into the ids.
                        {-500, 0xFFFFF},
                        {2000000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    view_.depth_offset = -c.depth;
    view_.BeginFrame(view_.Frame() + 1);
    Render();
    const std::vector<DrawItem> items = Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Count(), 1u);
    EXPECT_EQ(items[0].Key() >> 18, c.depth_field);
    // Order -2 and id 5: 5 - 2 x 0x4000 + 0x20000.
    EXPECT_EQ(items[0].Key() & 0x3FFFF, 5u + 0x18000u);
    // The same order as meshes of a depth-sorted pass, without their item word.
    EXPECT_EQ(items[0].Key(),
              DepthSortKey(QuantiseDepth(static_cast<int64_t>(c.depth)), *material_) >> 16);
  }
}

TEST_F(LightGizmoRenderTest, AnEntityTintDimsAndShrinksGizmosThatFollowIt) {
  TintedEntity* entity = Gizmo({0, 0, 10}, {0, 0, -1}, {{"Size", "1"}});
  auto* gizmo = ItemCast<LightSourceVisualizationComponent>(entity->GetVisualComponent());
  ASSERT_NE(gizmo, nullptr);
  gizmo->SetFlags(gizmo->GetFlags() | kGizmoModulatedByEntityColour);
  entity->tint = 0xFF0080FFu;  // lowest byte 255 (brightness), next 128 (size)
  Render();
  ASSERT_EQ(Items().size(), 1u);
  const LightGizmoInstance* instance = LightGizmoInstanceOf(Items()[0]);
  EXPECT_FLOAT_EQ(instance->brightness, 1.0f);
  EXPECT_FLOAT_EQ(instance->intensity, 128.0f / 255.0f);

  entity->tint = 0xFFFFFF00u;  // no brightness left
  view_.BeginFrame(2);
  Render();
  EXPECT_TRUE(Items().empty());
}

TEST_F(LightGizmoRenderTest, RenderThreadsOfOneFrameShareOneDrawRecord) {
  Gizmo({0, 0, 10}, {0, 0, -1}, {});
  RefPtr<LightSourceVisualizationObject> object =
      CommonLightSourceVisualizationObjectHolder::Get().Acquire();
  const VObjectComponentData* data = static_cast<const VObjectComponentData*>(
      entities_[0]->GetVisualComponent()->GetComponentData());
  RenderFrame frame(2);
  frame.Begin(1);
  const GeometryDrawRecord* records[2] = {};
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      Material* material = nullptr;
      records[t] = object->GetDrawRecord(view_, frame, 0, data, material);
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_NE(records[0], nullptr);
  EXPECT_EQ(records[0], records[1]);
  EXPECT_EQ(view_.draw_records, 1u);
  // A new frame of the view makes a new one.
  view_.BeginFrame(2);
  Material* material = nullptr;
  EXPECT_NE(object->GetDrawRecord(view_, frame, 0, data, material), nullptr);
  EXPECT_EQ(view_.draw_records, 1u);  // counted since the view's frame began

  // A material of another class draws no gizmo.
  MaterialClass other("OtherMaterial", nullptr);
  ResourceName name;
  ResourceNameFromPath(name, DynStringBase("m/plain.tmat"));
  renderer_.materials["m/plain.tmat"] = RefPtr<Material>(new Material(&renderer_, &other, name));
  RefPtr<BaseContainer> source = gizmo_class_->CreateContainer(ResourceName());
  source->SetValueText(gizmo_class_->FindVariable("Material"), "m/plain.tmat");
  RefPtr<VObjectComponentData> plain = gizmo_class_->GetComponentData(source.Get());
  EXPECT_EQ(object->GetDrawRecord(view_, frame, 0, plain.Get(), material), nullptr);
}

}  // namespace
}  // namespace tsr
