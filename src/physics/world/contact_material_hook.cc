/*
 * Gives a contact point its friction, restitution, damping and stiffness from the materials of the
 * two shapes that touch. Installing points Bullet's global contact-added callback at the combiner,
 * which finds one record per side and passes both to the default formulas or to the configured
 * hooks.
 */
#include "physics/world/contact_material_hook.h"

#include <btBulletDynamicsCommon.h>

#include "physics/materials/physics_material.h"
#include "physics/materials/physics_material_record.h"
#include "physics/query/shape_tag.h"

namespace tsr {
namespace {

// The library's own combination sees only the two objects; the wrappers here carry the child
// shape that was hit, whose material decides.
const PhysicsMaterialRecord& RecordOf(const btCollisionObjectWrapper* wrapper) {
  // The lookup goes from specific to general: the child shape that was hit, then the object's
  // whole shape, then the process default. The last step dereferences unchecked, so the default
  // material must have a record.
  const PhysicsMaterialRecord* record = ShapeMaterial(wrapper->getCollisionShape());
  if (record == nullptr) record = ShapeMaterial(wrapper->getCollisionObject()->getCollisionShape());
  return record != nullptr ? *record : *GetProcessDefaultPhysicsMaterial()->GetRecord();
}

bool CombineContactMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* first, int,
                             int, const btCollisionObjectWrapper* second, int, int) {
  const PhysicsMaterialRecord& a = RecordOf(first);
  const PhysicsMaterialRecord& b = RecordOf(second);
  const MaterialCombineHooks& hooks = GetMaterialCombineHooks();
  // Both branches fill the same six fields, so a property added to one belongs in the other too.
  if (IsDefaultMaterialCombination(hooks)) {
    point.m_combinedFriction = default_combine::Friction(a, b);
    point.m_combinedRestitution = default_combine::Restitution(a, b);
    point.m_combinedRollingFriction = default_combine::Rolling(a, b);
    point.m_combinedSpinningFriction = default_combine::Spinning(a, b);
    point.m_combinedContactDamping1 = default_combine::Damping(a, b);
    point.m_combinedContactStiffness1 = default_combine::Stiffness(a, b);
    return true;
  }
  point.m_combinedFriction = hooks.friction(a, b);
  point.m_combinedRestitution = hooks.restitution(a, b);
  point.m_combinedRollingFriction = hooks.rolling_friction(a, b);
  point.m_combinedSpinningFriction = hooks.spinning_friction(a, b);
  point.m_combinedContactDamping1 = hooks.contact_damping(a, b);
  point.m_combinedContactStiffness1 = hooks.contact_stiffness(a, b);
  return true;
}

}  // namespace

void InstallContactMaterialHook() {
  gContactAddedCallback = &CombineContactMaterials;
}

}  // namespace tsr
