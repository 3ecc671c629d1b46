// The in-process renderer's mesh path end to end: a cube uploaded, filed into a view by Render
// and drawn from its buffers covers exactly the pixels of its projected outline, which cairo
// fills from the same corners (pixels on the outline's edge aside); the wireframe draws only
// along it.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "host/render/host_material_renderer.h"
#include "host/render/host_render_view.h"
#include "host/render/scene_pixels_fixture.h"
#include "host/render/scene_renderer.h"
#include "platform/render/software_renderer.h"
#include "platform/render_target_copy.h"
#include "support/checks/pixels.h"
#include "system/io/stream.h"
#include "visual/device/dynamic_geometry_pool.h"
#include "visual/model/xob_samples.h"
#include "visual/objects/mesh/draw/mesh_draw.h"
#include "visual/objects/mesh/mesh_object.h"

namespace tsr {
namespace {

class MeshPixelsTest : public test::ScenePixelsTest {
 protected:
  MeshPixelsTest() {
    Vector3 forward{-0.45f, -0.4f, 0.8f};
    forward.Normalize();
    camera_.world.axes.FromDirectionAndUp(forward, {0, 1, 0});
    camera_.world.position = Vector3{0.3f, 0.2f, 0.0f} - forward * 5.5f;
    scene_.SetCamera(camera_);
  }

  // Draws the boneless sample cube at the origin, turned by 0.5 about y, through Render.
  std::unique_ptr<RenderTargetCopy> DrawCube(bool wire) {
    XobModelSource model = MakeCubeXob();
    model.bones.clear();
    const std::vector<uint8_t> bytes = WriteXob(model);
    RefPtr<MeshObject> cube(new MeshObject);
    CBufferInputStream stream(bytes.data(), bytes.size());
    EXPECT_TRUE(cube->LoadFromStream(stream, kMeshLoadLODsNow));
    cube->EnsureDefaultComponentData();
    auto* entity = new Entity();
    entity->SetVObject(cube.Get(), cube->GetDefaultComponentData(), 0);
    entity->SetWorldTransformFromMatrix(CubeTransform(), false);

    renderer_.AdvanceFrame();
    renderer_.Clear(0, kClearColor | kClearDepth, &kBackground, nullptr);
    HostRenderView view;
    view.SetCamera(camera_, kSize, kSize);
    view.BeginFrame(renderer_.GetFrameCounter());
    const MeshInstanceEntry entry{entity, kInstanceNear | kInstancePlaneBits, 0, 0, 0,
                                  0,      HostRenderView::DistanceValue(5.5f)};
    MeshDrawGroup group;
    group.end = 1;
    group.data = cube->GetDefaultComponentData();
    cube->Render({&entry, 1}, 0, group, view);
    scene_.SetWireframe(wire);
    scene_.DrawView(view);
    EXPECT_EQ(scene_.GetFailedItems(), 0u);
    EXPECT_EQ(view.Lists().List(0, 1).size(), 1u);
    std::unique_ptr<RenderTargetCopy> copy = renderer_.CopyRenderTarget(true);
    entity->Delete();
    cube->Unload();
    return copy;
  }

  static Matrix34 CubeTransform() {
    Matrix34 m;
    m.SetIdentity();
    m.axes.FromAngles(0.5f, 0.0f, 0.0f);
    m.position = {0, 0, 0};
    return m;
  }

  // The cube's outline: every face's corners projected and filled, as an A8 mask.
  std::vector<uint8_t> OutlineMask() const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    const Matrix34 m = CubeTransform();
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& face : faces) {
      for (int k = 0; k < 4; ++k) {
        const int i = face[k];
        const Vector3 p{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
        double x = 0, y = 0;
        Project(m.axes.right * p.x + m.axes.up * p.y + m.axes.forward * p.z + m.position, x, y);
        if (k == 0) {
          cairo_move_to(cr, x, y);
        } else {
          cairo_line_to(cr, x, y);
        }
      }
      cairo_close_path(cr);
      // One fill per face: front and back faces wind opposite ways on screen and would cancel.
      cairo_fill(cr);
    }
    cairo_surface_flush(surface);
    std::vector<uint8_t> mask(size_t{kSize} * kSize);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    for (uint32_t y = 0; y < kSize; ++y) std::memcpy(&mask[y * kSize], data + y * stride, kSize);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return mask;
  }

  // Whether every pixel around (x, y) is fully in (255) or fully out (0) of the mask.
  static bool AwayFromEdge(const std::vector<uint8_t>& mask, uint32_t x, uint32_t y) {
    const uint8_t centre = mask[y * kSize + x];
    if (centre != 0 && centre != 255) return false;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = static_cast<int>(x) + dx, ny = static_cast<int>(y) + dy;
        if (nx < 0 || ny < 0 || nx >= static_cast<int>(kSize) || ny >= static_cast<int>(kSize)) {
          continue;
        }
        if (mask[static_cast<uint32_t>(ny) * kSize + static_cast<uint32_t>(nx)] != centre) {
          return false;
        }
      }
    }
    return true;
  }
};

TEST_F(MeshPixelsTest, ACubeCoversItsProjectedOutline) {
  std::unique_ptr<RenderTargetCopy> copy = DrawCube(false);
  ASSERT_NE(copy, nullptr);
  const std::vector<uint8_t> mask = OutlineMask();
  uint32_t inside = 0, compared = 0, wrong = 0;
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      if (!AwayFromEdge(mask, x, y)) continue;
      const bool in = mask[y * kSize + x] == 255;
      inside += in ? 1 : 0;
      ++compared;
      if (test::Drawn(*copy, x, y) != in) ++wrong;
    }
  }
  // The cube fills a good part of the picture, and not all of it.
  EXPECT_GT(inside, kSize * kSize / 10);
  EXPECT_LT(inside, compared / 2);
  EXPECT_EQ(wrong, 0u);
}

TEST_F(MeshPixelsTest, TheWireframeStaysOnTheOutlineAndLeavesTheFacesOpen) {
  std::unique_ptr<RenderTargetCopy> copy = DrawCube(true);
  ASSERT_NE(copy, nullptr);
  const std::vector<uint8_t> mask = OutlineMask();
  uint32_t drawn = 0, outside = 0, inside = 0, inside_open = 0;
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      const bool hit = test::Drawn(*copy, x, y);
      drawn += hit ? 1 : 0;
      if (!AwayFromEdge(mask, x, y)) continue;
      if (mask[y * kSize + x] == 0) {
        outside += hit ? 1 : 0;
      } else {
        ++inside;
        inside_open += hit ? 0 : 1;
      }
    }
  }
  EXPECT_GT(drawn, 0u);
  EXPECT_EQ(outside, 0u);
  EXPECT_GT(inside_open, inside / 2);
}

}  // namespace
}  // namespace tsr
