#pragma once
// RaytraceTerrainOcclusionMethod: marches rays from the camera through the height field to points
// on a box's top, without a buffer. Rays are capped per preparation; past the cap every box
// counts as visible.

#include <cstdint>

#include "system/math/math_types.h"
#include "visual/render/occlusion/terrain_occlusion.h"

namespace tsr {

struct TerrainHeightField;

class RaytraceTerrainOcclusionMethod final : public TerrainOcclusionMethod {
 public:
  static constexpr uint32_t kRayBudget = 100000;

  RaytraceTerrainOcclusionMethod() : TerrainOcclusionMethod(Kind::kRaytrace) {}

  void Prepare(const OcclusionCamera& camera, const TerrainHeightField* field,
               const OcclusionScene& scene) override;
  bool IsOccluded(const Aabb& box, const OcclusionScene& scene) override;

  bool RaytraceBoxTest(const Aabb& box);
  // Whether terrain cuts the ray from `from` towards `to` within `distance`.
  bool RayOccluded(const Vector3& from, const Vector3& to, float distance);

  uint32_t GetRaysUsed() const { return rays_used_; }

 private:
  // Whether the sample (texel x, world y, texel z) lies inside the field; `terrain` receives the
  // terrain's world height there.
  bool SampleTerrain(const Vector3& sample, float* terrain) const;
  // The edges of the box's top facing the camera, sampled along their steps.
  bool FacingEdgesOccluded(const Aabb& box, float step_x, float step_z, float distance);

  const TerrainHeightField* field_ = nullptr;
  uint32_t rays_used_ = 0;
};

}  // namespace tsr
