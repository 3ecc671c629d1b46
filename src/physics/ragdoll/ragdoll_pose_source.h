#pragma once
// What a ragdoll reads of the animated model it drives and writes back to it: the skeleton
// (bone names, bind pose, the bone computation), the current pose, the model (for its
// colliders), the bones whose matrices the physics writes, and those matrices.
//
//   ragdoll->SetPoseSource(std::move(source));
//   ragdoll->Enable();  // bodies at the current pose; the source's external bones are set

#include <cstdint>

#include "system/math/math_types.h"
#include "visual/objects/skeleton/skeleton.h"

namespace tsr {

class Entity;
class MeshObject;

class RagdollPoseSource {
 public:
  virtual ~RagdollPoseSource() = default;
  // Null without a skeleton.
  virtual const Skeleton* GetSkeleton() const = 0;
  // The current pose: one record per skeleton bone.
  virtual const BonePose* GetBonePoses() const = 0;
  // The model whose collision geometry holds the colliders bone geometries name; may be null.
  virtual const MeshObject* GetMeshObject() const = 0;
  // The bones whose matrices the physics writes; the animation keeps its hands off them.
  virtual void SetExternalBones(const uint64_t (&mask)[kBoneMaskWords]) = 0;
  virtual void ClearExternalBones() = 0;
  // Writes the model-space matrix of an external bone; false when the bone is not external.
  virtual bool UpdateBoneOverride(Entity* entity, uint32_t bone, const Matrix34& matrix) = 0;
  // The pose is computed anew at the next update: the animation takes over again.
  virtual void MarkPoseDirty() = 0;
};

}  // namespace tsr
