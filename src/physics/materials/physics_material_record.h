#pragma once
// The contact parameters a shape carries at run time, read by the contact combination hooks and
// by traces (the surface a hit reports). Every physics material owns one; shapes point at it.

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
// without a lock: install replacements before any world steps.
struct MaterialCombineHooks {
  using Combine = float (*)(const PhysicsMaterialRecord& a, const PhysicsMaterialRecord& b);
  Combine restitution;
  Combine friction;
  Combine rolling_friction;
  Combine spinning_friction;
  Combine contact_damping;
  Combine contact_stiffness;
};

MaterialCombineHooks& GetMaterialCombineHooks();
// The engine's defaults (products, clamped sums, series stiffness).
const MaterialCombineHooks& DefaultMaterialCombineHooks();

}  // namespace tsr
