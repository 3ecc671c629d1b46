/*
 * Keeps one process-wide table of the functions that combine two materials at a contact. The table
 * starts as a copy of the defaults, and installing another swaps all six entries and hands back
 * the previous ones by value, so a caller can restore them later.
 */
#include "physics/materials/physics_material_record.h"

#include <utility>

namespace tsr {

const MaterialCombineHooks& DefaultMaterialCombineHooks() {
  static const MaterialCombineHooks hooks = {
      &default_combine::Restitution, &default_combine::Friction, &default_combine::Rolling,
      &default_combine::Spinning,    &default_combine::Damping,  &default_combine::Stiffness};
  return hooks;
}

namespace {

MaterialCombineHooks& InstalledHooks() {
  // Filled on first use, so a call made during another file's static initialization still finds a
  // complete table.
  static MaterialCombineHooks hooks = DefaultMaterialCombineHooks();
  return hooks;
}

}  // namespace

MaterialCombineHooks SetMaterialCombineHooks(const MaterialCombineHooks& hooks) {
  return std::exchange(InstalledHooks(), hooks);
}

const MaterialCombineHooks& GetMaterialCombineHooks() {
  return InstalledHooks();
}

bool IsDefaultMaterialCombination(const MaterialCombineHooks& hooks) {
  const MaterialCombineHooks& d = DefaultMaterialCombineHooks();
  return hooks.restitution == d.restitution && hooks.friction == d.friction &&
         hooks.rolling_friction == d.rolling_friction &&
         hooks.spinning_friction == d.spinning_friction &&
         hooks.contact_damping == d.contact_damping &&
         hooks.contact_stiffness == d.contact_stiffness;
}

}  // namespace tsr
