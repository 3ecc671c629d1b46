#pragma once
// HybridVoxelTerrainOcclusionMethod: the voxel method's depth buffer with an exact test: after the
// box's top corners pass, every level-0 pixel the box's top face covers must show terrain nearer
// than the box's nearest point.

#include "system/math/math_types.h"
#include "visual/render/occlusion/voxel_terrain_occlusion.h"

namespace tsr {

class HybridVoxelTerrainOcclusionMethod final : public VoxelTerrainOcclusionMethod {
 public:
  HybridVoxelTerrainOcclusionMethod() : VoxelTerrainOcclusionMethod(Kind::kHybrid) {}

  bool IsOccluded(const Aabb& box, const OcclusionScene& scene) override;

  bool HybridBoxTest(const Aabb& box) const;
  // Scans the top face's pixels on level 0.
  bool ExactBoxTest(const Aabb& box) const;
};

}  // namespace tsr
