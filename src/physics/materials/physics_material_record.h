#pragma once
// The contact parameters a shape carries at run time, read by the contact combination hooks and
// by traces (the surface a hit reports). Every physics material owns one; shapes point at it.

#include <algorithm>
#include <cstdint>

namespace tsr {

class SurfaceProperties;

struct PhysicsMaterialRecord {
  // A contact's combined friction is this material's own friction.
  static constexpr int32_t kOwnFriction = 2;

  float friction = 1.0f;
  float restitution = 0.0f;
  // The physics library's defaults for what the material data does not set.
  float rolling_friction = 0.0f;
  float spinning_friction = 0.0f;
  float contact_damping = 0.1f;
  float contact_stiffness = 1e18f;
  int32_t friction_mode = 0;
  const SurfaceProperties* surface = nullptr;
};

// The six ways two partners' records combine at a contact. The table is process-wide and read
// without a lock: install replacements before any world steps. Installing returns the table it
// replaces; the defaults are installed until then.
struct MaterialCombineHooks {
  using Combine = float (*)(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b);
  Combine restitution;
  Combine friction;
  Combine rolling_friction;
  Combine spinning_friction;
  Combine contact_damping;
  Combine contact_stiffness;
};

MaterialCombineHooks SetMaterialCombineHooks(const MaterialCombineHooks& hooks);
const MaterialCombineHooks& GetMaterialCombineHooks();
// The engine's defaults (products, clamped sums, series stiffness).
const MaterialCombineHooks& DefaultMaterialCombineHooks();
// True while every entry of the table is the default one: contact code may then combine through
// the inline defaults below, without six indirect calls per contact point.
bool IsDefaultMaterialCombination(const MaterialCombineHooks& hooks);

// The default combinations, inline for the contact passes.
namespace default_combine {

inline constexpr float kCombineLimit = 10.0f;

inline float Clamped(float value) {
  return std::clamp(value, -kCombineLimit, kCombineLimit);
}

inline float Restitution(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b) {
  return a.restitution * b.restitution;
}

inline float Friction(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b) {
  if (a.friction_mode == PhysicsMaterialRecord::kOwnFriction) return a.friction;
  if (b.friction_mode == PhysicsMaterialRecord::kOwnFriction) return b.friction;
  return Clamped(a.friction * b.friction);
}

inline float Rolling(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b) {
  return Clamped(a.friction * b.rolling_friction + a.rolling_friction * b.friction);
}

inline float Spinning(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b) {
  return Clamped(a.friction * b.spinning_friction + a.spinning_friction * b.friction);
}

inline float Damping(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b) {
  return a.contact_damping + b.contact_damping;
}

inline float Stiffness(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b) {
  return 1.0f / (1.0f / a.contact_stiffness + 1.0f / b.contact_stiffness);
}

}  // namespace default_combine

}  // namespace tsr
