#include "visual/render/terrain_occlusion.h"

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
  holder.voxel = std::make_unique<TerrainOcclusionMethod>(TerrainOcclusionMethod::Kind::kVoxel);
  holder.raytrace =
      std::make_unique<TerrainOcclusionMethod>(TerrainOcclusionMethod::Kind::kRaytrace);
  holder.hybrid = std::make_unique<TerrainOcclusionMethod>(TerrainOcclusionMethod::Kind::kHybrid);
}

}  // namespace tsr
