#pragma once
// BulletBoneComponent: the dynamic body of one ragdoll bone. Its owner is the ragdoll's entity,
// whose physics is the ragdoll; each transform the step gives the body goes to the ragdoll,
// which moves the entity (the root body) and the bone.

#include <cstdint>
#include <string>

#include "physics/bodies/bullet_dynamic_component.h"

namespace tsr {

class BulletRagdollComponent;

class BulletBoneComponent : public BulletDynamicComponent {
  TSR_TYPED_ITEM(BulletBoneComponent, BulletDynamicComponent);

 public:
  // `bone_transform` is the skeleton bone in the body's frame.
  BulletBoneComponent(const Matrix34& bone_transform, int32_t bone, std::string name);

  void SetRagdoll(BulletRagdollComponent* ragdoll) { ragdoll_ = ragdoll; }
  BulletRagdollComponent* GetRagdoll() const { return ragdoll_; }
  const Matrix34& GetBoneTransform() const { return bone_transform_; }
  int32_t GetBoneIndex() const { return bone_; }
  const std::string& GetName() const { return name_; }
  // The body's position in its ragdoll's body list.
  uint8_t GetRagdollIndex() const { return record_.ragdoll_index; }
  void SetRagdollIndex(uint8_t index) { record_.ragdoll_index = index; }

  void OnSimulated(const btTransform& transform) override;
  // Joins or leaves the world only: a bone is never merged into its entity's parent.
  void ChangeSimulationState(SimulationState state) override;

 private:
  BulletRagdollComponent* ragdoll_ = nullptr;
  Matrix34 bone_transform_;
  int32_t bone_;
  std::string name_;
};

}  // namespace tsr
