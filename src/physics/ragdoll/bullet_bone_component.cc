/*
 * Runs one ragdoll bone as a dynamic body and passes its simulated transforms to the ragdoll under
 * its index in the body list.
 */
#include "physics/ragdoll/bullet_bone_component.h"

#include <btBulletDynamicsCommon.h>

#include <utility>

#include "physics/query/bullet_convert.h"
#include "physics/ragdoll/bullet_ragdoll_component.h"

namespace tsr {

BulletBoneComponent::BulletBoneComponent(const Matrix34& bone_transform, int32_t bone,
                                         std::string name)
    : BulletDynamicComponent({0.0f, 0.0f, 0.0f}),
      bone_transform_(bone_transform),
      bone_(bone),
      name_(std::move(name)) {
  // The entity's step events are its ragdoll's business, not one bone's.
  owns_entity_events_ = false;
}

void BulletBoneComponent::ChangeSimulationState(SimulationState state) {
  BulletComponent::ChangeSimulationState(state);
  // The base version is called directly, bypassing the one in BulletDynamicComponent.
  if (MakeDynamic(state == SimulationState::kDynamic)) StopBody();
}

void BulletBoneComponent::OnSimulated(const btTransform& transform) {
  // Null until CreateBoneBody links the body and again once ReleaseBodies unlinks it.
  if (ragdoll_ == nullptr) return;
  Matrix34 matrix;
  FromBullet(transform, matrix);
  ragdoll_->ApplyBodyTransform(record_.ragdoll_index, matrix);
}

}  // namespace tsr
