/*
 * Names the terrain occlusion methods and builds one of each kind into the caller's holder.
 */
#include "visual/render/terrain_occlusion.h"

#include "visual/render/hybrid_terrain_occlusion.h"
#include "visual/render/raytrace_terrain_occlusion.h"
#include "visual/render/voxel_terrain_occlusion.h"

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
  return "";
}

void TerrainOcclusion::CreateMethods(Methods& holder) {
  // The holder keeps base pointers and owns the objects; assigning destroys the method held
  // before, through the virtual destructor.
  holder.voxel = std::make_unique<VoxelTerrainOcclusionMethod>();
  holder.raytrace = std::make_unique<RaytraceTerrainOcclusionMethod>();
  holder.hybrid = std::make_unique<HybridVoxelTerrainOcclusionMethod>();
}

}  // namespace tsr
