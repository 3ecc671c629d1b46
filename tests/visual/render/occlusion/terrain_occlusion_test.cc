// Terrain occlusion over a flat 64 × 64 height field at y = 10, seen by a camera 2 above it
// looking along +z: a box buried under the surface is hidden, one standing above it is not, and
// every doubtful case answers visible.

#include "visual/render/occlusion/terrain_occlusion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/process/job_scheduling.h"
#include "visual/render/occlusion/hybrid_terrain_occlusion.h"
#include "visual/render/occlusion/terrain_height_field.h"
#include "visual/render/occlusion/voxel_terrain_occlusion.h"

namespace tsr {
namespace {

using Kind = TerrainOcclusionMethod::Kind;

constexpr float kGround = 10.0f;

TerrainHeightField FlatField() {
  TerrainHeightField field;
  field.Reset(64, 64, 4.0f, 1000);
  field.height_scale = 0.01f;  // 1000 × 0.01 = 10
  field.origin = {-128.0f, 0.0f, -128.0f};
  return field;
}

OcclusionCamera CameraAt(const Vector3& position, float far_distance = 500.0f) {
  OcclusionCamera camera;
  camera.matrix.SetIdentity();
  camera.matrix.position = position;
  camera.far_distance = far_distance;
  return camera;
}

OcclusionScene Scene(uint32_t width = 512, uint32_t height = 512) {
  OcclusionScene scene;
  scene.target_width = width;
  scene.target_height = height;
  for (float& value : scene.projection.m) value = 0.0f;
  // A 90-degree view: x and y pass unscaled before the divide by depth.
  scene.projection.At(0, 0) = 1.0f;
  scene.projection.At(1, 1) = 1.0f;
  scene.projection.At(2, 2) = 1.0f;
  scene.projection.At(3, 3) = 1.0f;
  return scene;
}

const Vector3 kEye{0.0f, kGround + 2.0f, -100.0f};
const Aabb kBuried{{-2.0f, 0.0f, 0.0f}, {2.0f, 5.0f, 4.0f}};
const Aabb kStanding{{-2.0f, 11.0f, 0.0f}, {2.0f, 15.0f, 4.0f}};

class TerrainOcclusionTest : public ::testing::TestWithParam<Kind> {
 protected:
  TerrainOcclusionTest() { TerrainOcclusion::CreateMethods(methods_); }

  TerrainOcclusionMethod& Method() {
    switch (GetParam()) {
      case Kind::kVoxel:
        return *methods_.voxel;
      case Kind::kRaytrace:
        return *methods_.raytrace;
      case Kind::kHybrid:
        return *methods_.hybrid;
    }
    return *methods_.voxel;
  }

  TerrainOcclusion::Methods methods_;
  TerrainHeightField field_ = FlatField();
};

TEST_P(TerrainOcclusionTest, ABuriedBoxIsHiddenAndAStandingOneIsNot) {
  TerrainOcclusionMethod& method = Method();
  const OcclusionScene scene = Scene();
  method.Prepare(CameraAt(kEye), &field_, scene);
  EXPECT_TRUE(method.IsOccluded(kBuried, scene));
  EXPECT_FALSE(method.IsOccluded(kStanding, scene));
  // A view kind that skips occlusion answers visible, prepared or not.
  OcclusionScene skipped = scene;
  skipped.view_word = 0x00000C04u;  // masked: 4
  EXPECT_FALSE(method.IsOccluded(kBuried, skipped));
}

TEST_P(TerrainOcclusionTest, ABoxAroundTheCameraIsNeverHidden) {
  TerrainOcclusionMethod& method = Method();
  const OcclusionScene scene = Scene();
  // The camera stands in a pit below the ground, inside the box.
  const Vector3 eye{0.0f, kGround - 4.0f, 0.0f};
  method.Prepare(CameraAt(eye), &field_, scene);
  const Aabb around{{-3.0f, kGround - 8.0f, -3.0f}, {3.0f, kGround - 2.0f, 3.0f}};
  EXPECT_FALSE(method.IsOccluded(around, scene));
}

TEST_P(TerrainOcclusionTest, WithoutTerrainNothingIsHidden) {
  TerrainOcclusionMethod& method = Method();
  const OcclusionScene scene = Scene();
  method.Prepare(CameraAt(kEye), nullptr, scene);
  EXPECT_FALSE(method.IsOccluded(kBuried, scene));
  // A field without samples, right after the buffer was made: the buffer holds nothing near.
  TerrainHeightField empty;
  method.Prepare(CameraAt(kEye), &empty, scene);
  EXPECT_FALSE(method.IsOccluded(kBuried, scene));
}

// The voxel and hybrid methods, which share the depth buffer.
using BufferOcclusionTest = TerrainOcclusionTest;

TEST_P(BufferOcclusionTest, CasesThatAreNeverHidden) {
  TerrainOcclusionMethod& method = Method();
  const OcclusionScene scene = Scene();
  struct Case {
    const char* what;
    OcclusionCamera camera;
    OcclusionScene scene;
    Aabb box;
  } cases[] = {
      {"behind the camera", CameraAt(kEye), scene, {{-2.0f, 0.0f, -204.0f}, {2.0f, 5.0f, -200.0f}}},
      {"far distance 10", CameraAt(kEye, 10.0f), scene, kBuried},
      {"a target under 128 pixels wide", CameraAt(kEye), Scene(120, 512), kBuried},
  };
  for (const Case& c : cases) {
    method.Prepare(c.camera, &field_, c.scene);
    EXPECT_FALSE(method.IsOccluded(c.box, c.scene)) << c.what;
  }
}

// A wide, low target runs out of rows before columns: no level without rows is made, so a box
// wide enough on screen to pick a coarse level is tested against one that has texels.
TEST_P(BufferOcclusionTest, AWideLowTargetMakesNoLevelWithoutRows) {
  auto& method = static_cast<VoxelTerrainOcclusionMethod&>(Method());
  const OcclusionScene scene = Scene(1920, 100);
  method.Prepare(CameraAt(kEye), &field_, scene);
  ASSERT_EQ(method.GetLevelCount(), 3u);  // 120 × 6, 60 × 3, 30 × 1
  for (uint32_t i = 0; i < method.GetLevelCount(); ++i) EXPECT_GT(method.GetLevel(i).height, 0u);
  // 24 pixels wide on level 0 picks level 4, which is not there: the last one is read. Its one
  // row spans the sky as well as the ground, so the voxel test finds nothing hidden; the hybrid
  // test reads level 0 and sees the box buried.
  const Aabb wide{{-20.0f, 0.0f, 0.0f}, {20.0f, 5.0f, 4.0f}};
  EXPECT_EQ(method.IsOccluded(wide, scene), GetParam() == Kind::kHybrid);
  const Aabb standing{{-20.0f, 11.0f, 0.0f}, {20.0f, 15.0f, 4.0f}};
  EXPECT_FALSE(method.IsOccluded(standing, scene));
  // Under 16 pixels high: no level at all, and nothing is hidden.
  method.Prepare(CameraAt(kEye), &field_, Scene(1920, 15));
  EXPECT_EQ(method.GetLevelCount(), 0u);
  EXPECT_FALSE(method.IsOccluded(wide, Scene(1920, 15)));
}

TEST_P(BufferOcclusionTest, ColumnJobsDrawTheSameBuffer) {
  auto& method = static_cast<VoxelTerrainOcclusionMethod&>(Method());
  const OcclusionScene scene = Scene();
  method.Prepare(CameraAt(kEye), &field_, scene);
  const std::vector<uint16_t> inline_depths = method.GetLevel(0).depths;
  {
    auto scheduler = test::StartScheduler(2);
    method.Prepare(CameraAt(kEye), &field_, scene);
  }
  EXPECT_EQ(method.GetLevel(0).depths, inline_depths);
  // Terrain fills the lower half, nearest at the bottom; the sky stays far.
  const DepthLevel& level = method.GetLevel(0);
  EXPECT_EQ(level.At(16, 0), VoxelTerrainOcclusionMethod::kFarDepth);
  EXPECT_LT(level.At(16, level.height - 1), level.At(16, level.height / 2 + 1));
}

std::string MethodName(const ::testing::TestParamInfo<Kind>& info) {
  return info.param == Kind::kVoxel      ? "Voxel"
         : info.param == Kind::kRaytrace ? "Raytrace"
                                         : "Hybrid";
}

INSTANTIATE_TEST_SUITE_P(Methods, TerrainOcclusionTest,
                         ::testing::Values(Kind::kVoxel, Kind::kRaytrace, Kind::kHybrid),
                         MethodName);
INSTANTIATE_TEST_SUITE_P(Methods, BufferOcclusionTest,
                         ::testing::Values(Kind::kVoxel, Kind::kHybrid), MethodName);

TEST(HybridTerrainOcclusionTest, AFaceOnTheBottomEdgeStaysInsideTheBuffer) {
  HybridVoxelTerrainOcclusionMethod method;
  TerrainHeightField field = FlatField();
  const OcclusionScene scene = Scene();
  method.Prepare(CameraAt(kEye), &field, scene);
  // The near top edge sits 50 ahead and 50 below the eye: it projects to the lowest pixel edge,
  // one row past the last when rows are counted from the top.
  const Aabb box{{-2.0f, kEye.y - 60.0f, -50.0f}, {2.0f, kEye.y - 50.0f, -46.0f}};
  EXPECT_TRUE(method.IsOccluded(box, scene));
}

}  // namespace
}  // namespace tsr
