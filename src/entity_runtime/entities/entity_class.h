#pragma once
// EntityClass: the descriptor base of entity classes, as the runtime asks it
// when entities are made from its sources: the prefab data of a prefab, the
// component sources a prefab collects (and their check), and the local
// transform of a child source. Sources whose class is not an EntityClass get
// the defaults below.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/containers/generic_array.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"

namespace tsr {

class BaseContainer;
class EntityPrefabData;
class EntitySource;
class EntityWorld;
struct EntityTransform;

// One component source of a prefab and the index of the item whose component
// holds it (-1: the entity itself).
struct EntityComponentItem {
  BaseContainer* source;
  int32_t parent_index;
};

// Appends the entries of the source's effective components array.
void CollectComponentArray(EntitySource* source, GenericArray<EntityComponentItem>& items,
                           int32_t parent_index);

class EntityClass : public BaseClass {
  TSR_TYPED_ITEM(EntityClass, BaseClass);

 public:
  EntityClass(const char* name, BaseClass* parent) : BaseClass(name, parent) {}

  // New prefab data for the prefab `source` (a counted reference); null when
  // no memory is left.
  virtual RefPtr<EntityPrefabData> CreatePrefabData(EntitySource* source);
  // Appends the component sources of `source` with `parent_index`: by
  // default the entries of its effective components array.
  virtual void CollectComponents(EntitySource* source, GenericArray<EntityComponentItem>& items,
                                 int32_t parent_index);
  // Whether the collected list may be built; true by default.
  virtual bool ValidateComponents(EntitySource* source, EntitySource* instance,
                                  const GenericArray<EntityComponentItem>& items);
  // Fills `local` (identity on entry) with the transform of the child
  // source relative to its parent; the default leaves the identity.
  virtual void GetChildTransform(EntityWorld* world, BaseContainer* child, bool in_world,
                                 EntityTransform& local);
};

}  // namespace tsr
