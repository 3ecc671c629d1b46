#pragma once
// Ragdoll definitions: a "RagdollDef" resource is a tree of "RagdollBone" containers (its child
// objects, and theirs), each standing for the skeleton bone of its object name, with a mass
// fraction, a placement adjustment, geometry definitions, collision blocks against other bones
// and the limits of its joint towards its parent. The "RagdollDef" is itself the root bone
// definition and names the model. Angles are degrees.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class RagdollBoneClass : public BaseClass {
  TSR_TYPED_ITEM(RagdollBoneClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t mass_index = kNotFound;
  inline static uint32_t offset_index = kNotFound;
  inline static uint32_t orientation_index = kNotFound;
  inline static uint32_t geometries_index = kNotFound;
  inline static uint32_t blocks_index = kNotFound;
  inline static uint32_t contact_response_index = kNotFound;
  inline static uint32_t joint_angles_index = kNotFound;
  inline static uint32_t joint_min_limits_index = kNotFound;
  inline static uint32_t joint_max_limits_index = kNotFound;
  inline static uint32_t joint_stiffness_index = kNotFound;
  inline static uint32_t joint_damper_index = kNotFound;
};

class RagdollDefClass : public RagdollBoneClass {
  TSR_TYPED_ITEM(RagdollDefClass, RagdollBoneClass);

 public:
  using RagdollBoneClass::RagdollBoneClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t object_index = kNotFound;
};

}  // namespace tsr
