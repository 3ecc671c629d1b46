/*
 * Gives each occlusion method its printable name and builds one of each kind into a holder.
 */
#include "visual/render/occlusion/terrain_occlusion.h"

#include "visual/render/occlusion/hybrid_terrain_occlusion.h"
#include "visual/render/occlusion/raytrace_terrain_occlusion.h"
#include "visual/render/occlusion/voxel_terrain_occlusion.h"

namespace tsr {

const char* TerrainOcclusionMethod::GetName() const {
  switch (kind_) {
    case Kind::kVoxel:
      return "voxel";
    case Kind::kRaytrace:
      return "raytrace";
    case Kind::kHybrid:
      return "hybrid";
  }
  // Reached only by a value outside the enum, so callers never get null.
  return "";
}

void TerrainOcclusion::CreateMethods(Methods& holder) {
  // Assigning destroys a method the holder already had, so raw pointers to it must be dropped
  // before this call.
  holder.voxel = std::make_unique<VoxelTerrainOcclusionMethod>();
  holder.raytrace = std::make_unique<RaytraceTerrainOcclusionMethod>();
  holder.hybrid = std::make_unique<HybridVoxelTerrainOcclusionMethod>();
}

}  // namespace tsr
