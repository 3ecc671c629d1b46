/*
 * Draws a picture that shows which boxes a terrain occlusion method finds hidden. A height field
 * with a ridge is built and drawn as triangles, then the chosen method is prepared with the same
 * camera and field. Boxes standing on both sides of the ridge are tested one by one and outlined
 * in red when hidden and in green when visible. Prepare must come before the tests, and the
 * terrain before the outlines, which are drawn over it. The count of hidden boxes goes to stdout.
 */
#include "host/programs/render_occlusion.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/render/offscreen_picture.h"
#include "host/render/scene_renderer.h"
#include "platform/render/software_renderer.h"
#include "visual/device/dynamic_geometry_pool.h"
#include "visual/render/occlusion/terrain_height_field.h"
#include "visual/render/occlusion/terrain_occlusion.h"

namespace tsr {
namespace {

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 640;
constexpr uint32_t kBackground = 0xFF202428;
constexpr uint32_t kHiddenColor = 0xFFE04040;
constexpr uint32_t kVisibleColor = 0xFF50D060;
constexpr float kVerticalFov = 0.9f;
constexpr float kFarDistance = 400.0f;

// 64 × 64 texels, 3 units apart: gentle waves with a ridge across the view 50 units ahead.
TerrainHeightField MakeTerrain() {
  TerrainHeightField field;
  field.Reset(64, 64, 3.0f, 0);
  // Pairs with the factor 100 used when the heights are stored: a height of 15 units is kept as
  // 1500.
  field.height_scale = 0.01f;
  field.origin = {-96.0f, 0.0f, -30.0f};
  for (uint32_t z = 0; z < field.height; ++z) {
    for (uint32_t x = 0; x < field.width; ++x) {
      const float wz = static_cast<float>(z) * field.cell_size + field.origin.z;
      const float wx = static_cast<float>(x) * field.cell_size + field.origin.x;
      const float ridge = 14.0f * std::exp(-(wz - 50.0f) * (wz - 50.0f) / 120.0f);
      // One plus a product between -1 and 1 stays between 0 and 2, so with a ridge of at most 14
      // the sum lies in 0 to 16. The stored values are thus never negative and, at 1600 at most,
      // fit 16 bits.
      const float waves = 1.0f + std::sin(wx * 0.15f) * std::cos(wz * 0.11f);
      field.heights[z * field.width + x] = static_cast<uint16_t>((ridge + waves) * 100.0f);
    }
  }
  return field;
}

// Takes the height of the texel at or below the point, without blending between texels. Points
// past the far edges use the last texel; x and z must not lie below the origin, as the casts are
// to unsigned. For (10, 100) the quotients are 106 / 3 and 130 / 3, so texel (35, 43) is read.
float GroundAt(const TerrainHeightField& field, float x, float z) {
  const auto tx = static_cast<uint32_t>((x - field.origin.x) * field.inv_cell_size);
  const auto tz = static_cast<uint32_t>((z - field.origin.z) * field.inv_cell_size);
  return field.WorldHeightAt(std::min(tx, field.width - 1), std::min(tz, field.height - 1));
}

void DrawTerrain(const TerrainHeightField& field, SceneRenderer& scene) {
  // A cell needs the next texel in both directions, so 64 texels give 63 cells. Each row is a
  // batch of its own, 63 × 6 = 378 vertices.
  for (uint32_t z = 0; z + 1 < field.height; ++z) {
    std::vector<Vector3> row;
    for (uint32_t x = 0; x + 1 < field.width; ++x) {
      auto at = [&](uint32_t cx, uint32_t cz) {
        return Vector3{static_cast<float>(cx) * field.cell_size + field.origin.x,
                       field.WorldHeightAt(cx, cz),
                       static_cast<float>(cz) * field.cell_size + field.origin.z};
      };
      const Vector3 a = at(x, z), b = at(x + 1, z), c = at(x + 1, z + 1), d = at(x, z + 1);
      // Both triangles share the diagonal from a to c and wind the same way.
      row.insert(row.end(), {a, d, c, a, c, b});
    }
    scene.DrawTriangles(row, 0xFF6E8A4E);
  }
}

// The box's twelve edges as line pairs.
std::vector<Vector3> BoxEdges(const Aabb& box) {
  std::vector<Vector3> corners;
  for (uint32_t i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of the index choose the max side in x, y and z, so corners joined by an edge
    // differ in exactly one bit.
    corners.push_back({(i & 1) != 0 ? box.max.x : box.min.x, (i & 2) != 0 ? box.max.y : box.min.y,
                       (i & 4) != 0 ? box.max.z : box.min.z});
  }
  std::vector<Vector3> lines;
  for (uint32_t i = 0; i < 8; ++i) {
    for (uint32_t bit = 1; bit < 8; bit <<= 1) {
      // Taking an edge only from the end whose bit is clear adds it once. Corner 5 (binary 101)
      // gives just the edge to corner 7.
      if ((i & bit) == 0) lines.insert(lines.end(), {corners[i], corners[i | bit]});
    }
  }
  return lines;
}

// Boxes in rows before and behind the ridge, one tall tower behind it.
std::vector<Aabb> MakeBoxes(const TerrainHeightField& field) {
  std::vector<Aabb> boxes;
  for (float z : {20.0f, 85.0f, 120.0f}) {
    for (float x = -60.0f; x <= 60.0f; x += 20.0f) {
      const float ground = GroundAt(field, x, z);
      // The ground is sampled at the centre alone, so the base is sunk one unit to keep it from
      // floating where the terrain slopes.
      boxes.push_back({{x - 2.5f, ground - 1.0f, z - 2.5f}, {x + 2.5f, ground + 4.0f, z + 2.5f}});
    }
  }
  const float ground = GroundAt(field, 10.0f, 100.0f);
  // With 40 units of height the tower rises well above the ridge, whose terrain reaches at most
  // 16.
  boxes.push_back({{7.0f, ground, 97.0f}, {13.0f, ground + 40.0f, 103.0f}});
  return boxes;
}

// The name must match exactly, case included; otherwise the result is null. The pointer still
// belongs to `methods`, which must outlive it.
TerrainOcclusionMethod* ChooseMethod(TerrainOcclusion::Methods& methods, const char* name) {
  for (TerrainOcclusionMethod* method :
       {methods.voxel.get(), methods.hybrid.get(), methods.raytrace.get()}) {
    if (std::strcmp(method->GetName(), name) == 0) return method;
  }
  return nullptr;
}

}  // namespace

int RunOcclusionPicture(int argc, char** argv) {
  TerrainOcclusion::Methods methods;
  TerrainOcclusion::CreateMethods(methods);
  // Without a name the hybrid method is used. A wrong argument count and an unknown name both end
  // as null, which prints the usage and returns 2, while failures to draw or write return 1.
  TerrainOcclusionMethod* method = argc == 3   ? methods.hybrid.get()
                                   : argc == 4 ? ChooseMethod(methods, argv[3])
                                               : nullptr;
  if (method == nullptr) {
    std::fprintf(stderr,
                 "usage: tsr_render_model --occlusion OUTPUT.png [voxel|hybrid|raytrace]\n");
    return 2;
  }
  OffscreenPicture picture(kWidth, kHeight, kBackground);
  if (!picture.IsReady()) {
    std::fprintf(stderr, "tsr_render_model: no %ux%u target\n", kWidth, kHeight);
    return 1;
  }
  SoftwareRenderer& renderer = picture.GetRenderer();

  const TerrainHeightField field = MakeTerrain();
  // A level camera: the voxel buffer looks along the camera's yaw alone.
  SceneCamera camera;
  camera.world.SetIdentity();
  camera.world.axes.FromAngles(0.12f, 0.0f, 0.0f);
  camera.world.position = {-6.0f, GroundAt(field, -6.0f, -20.0f) + 6.0f, -20.0f};
  camera.vertical_fov = kVerticalFov;
  camera.far_plane = kFarDistance;
  DynamicGeometryPool pool({kStructuredBufferKind, 1024 * 1024, 16, 16, 4, 0});
  SceneRenderer scene(renderer, pool);
  scene.SetCamera(camera);
  DrawTerrain(field, scene);

  OcclusionCamera occlusion_camera;
  occlusion_camera.matrix = camera.world;
  occlusion_camera.far_distance = kFarDistance;
  const float tangent = std::tan(kVerticalFov * 0.5f);
  occlusion_camera.projection_tangent_left = tangent;
  occlusion_camera.projection_tangent_right = tangent;
  OcclusionScene view;
  view.target_width = kWidth;
  view.target_height = kHeight;
  // Everything is zeroed first; only the two scale entries are then filled in.
  for (float& value : view.projection.m) value = 0.0f;
  view.projection.At(1, 1) = 1.0f / tangent;
  // The horizontal scale is the vertical one times height over width: about 2.07 × 640 / 1024 =
  // 1.29. The cast keeps the ratio in floating point.
  view.projection.At(0, 0) = view.projection.At(1, 1) * static_cast<float>(kHeight) / kWidth;
  method->Prepare(occlusion_camera, &field, view);

  // The outlines go over the terrain, so the hidden boxes show where they are.
  renderer.Clear(0, kClearDepth, nullptr, nullptr);
  uint32_t hidden = 0;
  const std::vector<Aabb> boxes = MakeBoxes(field);
  for (const Aabb& box : boxes) {
    const bool occluded = method->IsOccluded(box, view);
    hidden += occluded ? 1 : 0;
    scene.DrawLines(BoxEdges(box), occluded ? kHiddenColor : kVisibleColor);
  }
  std::printf("%s: %u of %zu boxes hidden\n", method->GetName(), hidden, boxes.size());

  std::string error;
  // A failed batch is checked first, so an incomplete picture is not written. `error` is still
  // empty in that case, hence the fixed message.
  if (scene.GetFailedBatches() != 0 || !picture.WritePng(argv[2], error)) {
    std::fprintf(stderr, "tsr_render_model: %s\n",
                 scene.GetFailedBatches() != 0 ? "the vertex pool ran out" : error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace tsr
