#include "physics/materials/physics_material_record.h"

#include <algorithm>

namespace tsr {
namespace {

constexpr float kCombineLimit = 10.0f;

float Clamped(float value) {
  return std::clamp(value, -kCombineLimit, kCombineLimit);
}

float CombineRestitution(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b) {
  return a.restitution * b.restitution;
}

float CombineFriction(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b) {
  if (a.friction_mode == PhysicsMaterialRecord::kOwnFriction) return a.friction;
  if (b.friction_mode == PhysicsMaterialRecord::kOwnFriction) return b.friction;
  return Clamped(a.friction * b.friction);
}

float CombineRolling(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b) {
  return Clamped(a.friction * b.rolling_friction + a.rolling_friction * b.friction);
}

float CombineSpinning(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b) {
  return Clamped(a.friction * b.spinning_friction + a.spinning_friction * b.friction);
}

float CombineDamping(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b) {
  return a.contact_damping + b.contact_damping;
}

float CombineStiffness(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b) {
  return 1.0f / (1.0f / a.contact_stiffness + 1.0f / b.contact_stiffness);
}

}  // namespace

const MaterialCombineHooks& DefaultMaterialCombineHooks() {
  static const MaterialCombineHooks hooks = {&CombineRestitution, &CombineFriction,
                                             &CombineRolling,     &CombineSpinning,
                                             &CombineDamping,     &CombineStiffness};
  return hooks;
}

MaterialCombineHooks& GetMaterialCombineHooks() {
  static MaterialCombineHooks hooks = DefaultMaterialCombineHooks();
  return hooks;
}

}  // namespace tsr
