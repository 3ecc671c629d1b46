#pragma once
// The pose source of a ragdoll whose entity shows an animated mesh: the entity's animated mesh
// component, looked up at each call (the entity's visual may change while the ragdoll runs).

#include "physics/ragdoll/ragdoll_pose_source.h"

namespace tsr {

class MeshObjectAnimatedComponent;

class AnimatedMeshPoseSource : public RagdollPoseSource {
 public:
  explicit AnimatedMeshPoseSource(Entity* owner) : owner_(owner) {}

  const Skeleton* GetSkeleton() const override;
  // Null when the component has fewer pose records than the skeleton has bones.
  const BonePose* GetBonePoses() const override;
  const MeshObject* GetMeshObject() const override;
  void SetExternalBones(const uint64_t (&mask)[kBoneMaskWords]) override;
  void ClearExternalBones() override;
  bool UpdateBoneOverride(Entity* entity, uint32_t bone, const Matrix34& matrix) override;
  void MarkPoseDirty() override;

 private:
  // The owner's animated mesh component now; null when its visual is another.
  MeshObjectAnimatedComponent* Component() const;

  Entity* owner_;
};

}  // namespace tsr
