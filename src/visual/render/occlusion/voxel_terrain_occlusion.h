#pragma once
// VoxelTerrainOcclusionMethod: renders the terrain height field into a small 16-bit depth buffer
// (1/16 of the render target each way) with a pyramid of maxima above it, and tests a box's top
// corners against the level whose texels match the box's size on screen. The buffer looks along
// the camera's yaw alone: pitch and roll do not change what it holds.

#include <cstdint>
#include <vector>

#include "system/math/math_types.h"
#include "visual/render/occlusion/terrain_occlusion.h"

namespace tsr {

struct TerrainHeightField;

// One level of the depth pyramid: 0 nearest, 65535 at or beyond the far distance.
struct DepthLevel {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint16_t> depths;

  uint16_t& At(uint32_t column, uint32_t row) { return depths[row * width + column]; }
  uint16_t At(uint32_t column, uint32_t row) const { return depths[row * width + column]; }
};

class VoxelTerrainOcclusionMethod : public TerrainOcclusionMethod {
 public:
  static constexpr int32_t kDownscale = 16;
  static constexpr uint16_t kFarDepth = 0xFFFF;

  VoxelTerrainOcclusionMethod() : VoxelTerrainOcclusionMethod(Kind::kVoxel) {}

  void Prepare(const OcclusionCamera& camera, const TerrainHeightField* field,
               const OcclusionScene& scene) override;
  bool IsOccluded(const Aabb& box, const OcclusionScene& scene) override;

  // Tests the box's four top corners against the pyramid.
  bool VoxelBoxTest(const Aabb& box) const;

  uint32_t GetLevelCount() const { return static_cast<uint32_t>(levels_.size()); }
  const DepthLevel& GetLevel(uint32_t index) const { return levels_[index]; }
  float GetFarDistance() const { return far_distance_; }

 protected:
  explicit VoxelTerrainOcclusionMethod(Kind kind) : TerrainOcclusionMethod(kind) {}

  // A point of the view: its depth along the view axis and its level-0 pixel (x from the left,
  // y from the bottom).
  struct ViewPoint {
    float depth;
    float x;
    float y;
  };
  ViewPoint Project(const Vector3& world) const;
  bool IsOnLevel0(const ViewPoint& point) const;
  uint16_t ToDepth(float distance) const;
  // Whether a texel hides what lies at `box_depth`: terrain drawn there, no farther than the box.
  // A far texel holds no terrain, so it hides nothing, not even a box beyond the far distance.
  static bool HidesAt(uint16_t texel, float box_depth) {
    return texel != kFarDepth && static_cast<float>(texel) <= box_depth;
  }

  std::vector<DepthLevel> levels_;
  Matrix33 view_rotation_{};
  Vector3 view_position_{0.0f, 0.0f, 0.0f};
  float far_distance_ = 2000.0f;
  Matrix44 projection_{};

 private:
  void Rebuild(uint32_t width, uint32_t height);
  void RenderVoxelDepthBuffer(const OcclusionCamera& camera, const TerrainHeightField& field);
  void BuildPyramid();

  uint32_t screen_width_ = 0;
  uint32_t screen_height_ = 0;
  float aspect_ = 1.0f;
  int32_t downscale_ = 6;
};

}  // namespace tsr
