/*
 * Ties the class object's lifetime to its registrator: destruction withdraws the pointer that the
 * lookup returns.
 */
#include "entity_runtime/prefabs/entity_component_prefab_data_class.h"

namespace tsr {

EntityComponentPrefabDataClass::~EntityComponentPrefabDataClass() {
  EntityComponentPrefabDataClassRegistrator.ForgetClass(this);
}

Class* GetLinkedEntityComponentPrefabDataClass() {
  return EntityComponentPrefabDataClassRegistrator.linked_class();
}

}  // namespace tsr
