#pragma once
// Skinning of a mesh geometry on the processor. A skinned geometry names the bones it uses (its
// bone list) and keeps one skin record per distinct weight set: four positions in that bone list
// and three weights (with four weights per vertex the fourth is what the three leave). Each
// vertex position names its skin record in the bits of its w.
//
//   std::vector<BoneMatrix> transforms(geom.skin_bones.size());
//   mesh.ComputeSkinningTransforms(geom, component->GetBoneTransforms(), transforms);
//   const uint32_t written = mesh.ComputeSkinnedPositions(lod, g, transforms, scratch);

#include <algorithm>
#include <cstdint>
#include <span>

#include "visual/objects/mesh/mesh_lod.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {

// A skeleton bone's transform `bone` after its inverse bind matrix, in the bone-matrix layout:
// what a vertex bound to the bone is multiplied by.
BoneMatrix BoneAfterInverseBind(const Matrix34& bone, const BoneMatrix& inverse_bind);

// The skin record a vertex position names (the bits of its w).
uint32_t SkinRecordIndex(const MeshPosition& position);

// How many bones of each skin record skinning blends for a geometry of `max_influences`: the
// first always (a count of 0 blends it alone, as 1 does), at most the record's four. A loader
// checks exactly these bones against the geometry's bone list.
constexpr uint32_t SkinInfluencesUsed(uint32_t max_influences) {
  return std::clamp<uint32_t>(max_influences, 1, 4);
}

// Skin records blended on the stack up to this many; more go to the heap.
inline constexpr uint32_t kStackBlendedSkinRecords = 1024;

}  // namespace tsr
