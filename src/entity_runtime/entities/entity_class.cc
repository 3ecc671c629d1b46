/*
 * Gives the default answers of an entity class: prefab data built around the source, components
 * read straight from its component array, no objection to the collected list, and a child
 * transform left as it came in. The collecting sits in a free function, so code without an
 * EntityClass at hand gets the same list as the virtual default.
 */
#include "entity_runtime/entities/entity_class.h"

#include "entity/sources/entity_source.h"
#include "entity_runtime/prefabs/entity_prefab_data.h"

namespace tsr {

RefPtr<EntityPrefabData> EntityClass::CreatePrefabData(EntitySource* source) {
  return RefPtr<EntityPrefabData>(new EntityPrefabData(RefPtr<EntitySource>(source)));
}

void EntityClass::CollectComponents(EntitySource* source, GenericArray<EntityComponentItem>& items,
                                    int32_t parent_index) {
  CollectComponentArray(source, items, parent_index);
}

void CollectComponentArray(EntitySource* source, GenericArray<EntityComponentItem>& items,
                           int32_t parent_index) {
  const int32_t count = source->GetComponentCount();
  for (int32_t i = 0; i < count; ++i) {
    // Empty entries are skipped, so A, null, B gives two items and B's item index is 1, not 2.
    if (BaseContainer* component = source->GetComponent(static_cast<uint32_t>(i))) {
      items.Push(EntityComponentItem{component, parent_index});
    }
  }
}

bool EntityClass::ValidateComponents(EntitySource* /*source*/, EntitySource* /*instance*/,
                                     const GenericArray<EntityComponentItem>& /*items*/) {
  return true;
}

void EntityClass::GetChildTransform(EntityWorld* /*world*/, BaseContainer* /*child*/,
                                    bool /*in_world*/, EntityTransform& /*local*/) {}

}  // namespace tsr
