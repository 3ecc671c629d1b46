// The in-process renderer's decal path end to end: a decal lying on a face of the sample cube,
// filed by the cube's Render and drawn from the decal pools, changes the pixels of the face
// where it lies and no others.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "host/render/host_material_renderer.h"
#include "host/render/host_render_view.h"
#include "host/render/scene_pixels_fixture.h"
#include "host/render/scene_renderer.h"
#include "platform/render/software_renderer.h"
#include "platform/render_target_copy.h"
#include "support/worlds/visual_test_world.h"
#include "system/io/stream.h"
#include "visual/decals/decal.h"
#include "visual/decals/decal_list.h"
#include "visual/device/dynamic_geometry_pool.h"
#include "visual/model/xob_samples.h"
#include "visual/objects/mesh/draw/mesh_draw.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"
#include "visual/render/decal_renderer.h"

namespace tsr {
namespace {

// The decal's square on the cube's -z face, in the cube's own space.
constexpr float kHalf = 0.5f;

class DecalPixelsTest : public test::ScenePixelsTest {
 protected:
  DecalPixelsTest() {
    camera_.world.axes.FromDirectionAndUp({0, 0, 1}, {0, 1, 0});
    camera_.world.position = {0.4f, 0.3f, -5.0f};
    scene_.SetCamera(camera_);
    ResourceName name;
    ResourceNameFromText(name, "decals/paint.emat");
    decal_material_ = RefPtr<Material>(new Material(&materials_, nullptr, name));
    decal_material_->SetTechniquePass(true, 0);
  }
  // The material goes before the material face it was made by.
  ~DecalPixelsTest() override { decal_material_ = nullptr; }

  // The boneless cube at the origin, drawn through Render, with a decal square on its face
  // towards the camera when `with_decal` is set.
  std::unique_ptr<RenderTargetCopy> DrawCube(bool with_decal) {
    XobModelSource model = MakeCubeXob();
    model.bones.clear();
    const std::vector<uint8_t> bytes = WriteXob(model);
    RefPtr<MeshObject> cube(new MeshObject);
    CBufferInputStream stream(bytes.data(), bytes.size());
    EXPECT_TRUE(cube->LoadFromStream(stream, kMeshLoadLODsNow));
    cube->EnsureDefaultComponentData();
    test::VisualTestWorld world;
    auto* entity = new Entity();
    entity->SetWorld(&world);
    entity->SetVObject(cube.Get(), cube->GetDefaultComponentData(), 0);
    Matrix34 at;
    at.SetIdentity();
    entity->SetWorldTransformFromMatrix(at, false);
    auto* component = static_cast<MeshObjectComponent*>(entity->GetVisualComponent());
    component->MakeDecalLists();
    StaticDecal decal;
    if (with_decal) {
      decal.Reset(decal_material_, entity, kDecalBuilt);
      const float corners[4][2] = {
          {-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}};
      for (const auto& c : corners) {
        decal.vertices.Push(
            {{c[0], c[1], -1.0f}, 0xFFFFFFFF, 0, 0, PackDecalVector({0, 0, -1}), 0, 0});
      }
      for (uint16_t i : {0, 1, 2, 0, 2, 3}) decal.indices.Push(i);
      decal.triangle_count = 2;
      decal.center = {0, 0, -1};
      decal.radius = kHalf * std::sqrt(2.0f);
      component->GetDecalListSlot(1) = std::make_unique<DecalList>();
      component->GetDecalList(1)->Append(&decal);
    }

    renderer_.AdvanceFrame();
    renderer_.Clear(0, kClearColor | kClearDepth, &kBackground, nullptr);
    DecalRenderer decals;
    HostRenderView view;
    view.SetCamera(camera_, kSize, kSize);
    view.decal_renderer = &decals;
    view.BeginFrame(renderer_.GetFrameCounter());
    const MeshInstanceEntry entry{entity, kInstanceNear | kInstancePlaneBits, 0, 0, 0,
                                  0,      HostRenderView::DistanceValue(5.0f)};
    MeshDrawGroup group;
    group.end = 1;
    group.data = cube->GetDefaultComponentData();
    cube->Render({&entry, 1}, 0, group, view);
    scene_.DrawView(view);
    EXPECT_EQ(scene_.GetFailedItems(), 0u);
    EXPECT_EQ(decals.SortedCommands(kDecalPassMain).size(), with_decal ? 1u : 0u);
    std::unique_ptr<RenderTargetCopy> copy = renderer_.CopyRenderTarget(true);
    decal.DetachFromList();
    entity->Delete();
    cube->Unload();
    return copy;
  }

  RefPtr<Material> decal_material_;
};

TEST_F(DecalPixelsTest, ADecalChangesThePixelsOfItsSquareOnTheCubeAndNoOthers) {
  const std::unique_ptr<RenderTargetCopy> plain = DrawCube(false);
  const std::unique_ptr<RenderTargetCopy> decorated = DrawCube(true);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(decorated, nullptr);
  // The square's outline on screen (the camera looks straight along +z).
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Project({-kHalf, kHalf, -1.0f}, x0, y0);
  Project({kHalf, -kHalf, -1.0f}, x1, y1);
  uint32_t inside = 0, changed_inside = 0, changed_outside = 0;
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      const RenderTargetCopy::Bgra a = *plain->PixelAt(x, y);
      const RenderTargetCopy::Bgra b = *decorated->PixelAt(x, y);
      const bool changed = a.r != b.r || a.g != b.g || a.b != b.b;
      const double px = x + 0.5, py = y + 0.5;
      const bool in = px > x0 + 1 && px < x1 - 1 && py > y0 + 1 && py < y1 - 1;
      const bool near_edge = px > x0 - 1 && px < x1 + 1 && py > y0 - 1 && py < y1 + 1;
      if (in) {
        ++inside;
        changed_inside += changed ? 1 : 0;
      } else if (!near_edge) {
        changed_outside += changed ? 1 : 0;
      }
    }
  }
  EXPECT_GT(inside, 200u);
  EXPECT_EQ(changed_inside, inside);
  EXPECT_EQ(changed_outside, 0u);
}

}  // namespace
}  // namespace tsr
