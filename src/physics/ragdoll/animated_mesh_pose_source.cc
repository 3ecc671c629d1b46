/*
 * Connects a ragdoll to the animated mesh component shown by its owning entity. Reads and writes
 * both go through Component(), which resolves the visual afresh, so no component pointer is kept
 * between calls. When the owner is null or its visual is of another kind, the readers return null
 * and the writers do nothing.
 */
#include "physics/ragdoll/animated_mesh_pose_source.h"

#include "entity_runtime/entities/entity.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"

namespace tsr {

MeshObjectAnimatedComponent* AnimatedMeshPoseSource::Component() const {
  return owner_ != nullptr ? ItemCast<MeshObjectAnimatedComponent>(owner_->GetVisualComponent())
                           : nullptr;
}

const Skeleton* AnimatedMeshPoseSource::GetSkeleton() const {
  const MeshObject* mesh = GetMeshObject();
  return mesh != nullptr ? mesh->GetSkeleton() : nullptr;
}

const BonePose* AnimatedMeshPoseSource::GetBonePoses() const {
  MeshObjectAnimatedComponent* component = Component();
  const Skeleton* skeleton = GetSkeleton();
  // The pose array is handed out without a length, so the count is checked first: for a skeleton
  // of 40 bones, 39 records give null and 40 or more pass.
  if (component == nullptr || skeleton == nullptr ||
      component->GetBoneCount() < static_cast<uint32_t>(skeleton->GetBoneCount())) {
    return nullptr;
  }
  return component->GetBonePoses().data();
}

const MeshObject* AnimatedMeshPoseSource::GetMeshObject() const {
  const MeshObjectAnimatedComponent* component = Component();
  return component != nullptr ? component->GetMeshObject() : nullptr;
}

void AnimatedMeshPoseSource::SetExternalBones(const uint64_t (&mask)[kBoneMaskWords]) {
  if (MeshObjectAnimatedComponent* component = Component()) component->SetExternalBones(mask);
}

void AnimatedMeshPoseSource::ClearExternalBones() {
  if (MeshObjectAnimatedComponent* component = Component()) component->ClearExternalBones();
}

bool AnimatedMeshPoseSource::UpdateBoneOverride(Entity* entity, uint32_t bone,
                                                const Matrix34& matrix) {
  MeshObjectAnimatedComponent* component = Component();
  // False also when there is no component to take the override.
  return component != nullptr && component->UpdateBoneOverride(entity, bone, matrix);
}

void AnimatedMeshPoseSource::MarkPoseDirty() {
  if (MeshObjectAnimatedComponent* component = Component()) {
    // The flag is added to those already set, which stay as they are.
    component->SetFlags(component->GetFlags() | kComponentPoseDirty);
  }
}

}  // namespace tsr
