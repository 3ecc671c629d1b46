#pragma once
// EntityPrefabData: what the entities of one prefab share: the prefab's
// entity source and, built once from its component sources, one entry per
// component (the component class's prefab data, the component source and
// the entry whose component holds it). Each entity made from the prefab
// holds one reference; the prefab base keeps a plain pointer while it has
// users (AcquirePrefabData).

#include <cstddef>
#include <cstdint>

#include "entity/sources/entity_source.h"
#include "entity_runtime/prefabs/entity_component_prefab_data.h"
#include "reflection/containers/base_container.h"
#include "script/instances/instance.h"
#include "system/containers/generic_array.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

class Entity;
class EntityPrefabBase;
struct NativeConstruct;

struct EntityComponentItem;

struct EntityComponentEntry {
  // Made by the component class (an EntityComponentPrefabData as a rule);
  // may be null.
  RefPtr<ManagedInstance> prefab_data;
  RefPtr<BaseContainer> source;
  // The entry whose component is the parent container; -1: the entity.
  int32_t parent_index;
};

// What a component class's CreatePrefabData is given (as its context
// pointer) while a prefab's component data is built.
struct EntityComponentPrefabContext {
  const GenericArray<EntityComponentItem>* items;
  EntitySource* prefab_source;
  BaseContainer* context;
};

class EntityPrefabData : public ManagedNativeInstance, public BaseItem {
  TSR_TYPED_ITEM(EntityPrefabData, BaseItem);

 public:
  // Made natively: attached to the linked "EntityPrefabData" script class when there is one.
  explicit EntityPrefabData(RefPtr<EntitySource> source);
  // Placed by the script class in the VM's instance memory (`type` already stored there).
  EntityPrefabData(Class* type, RefPtr<EntitySource> source);
  // Placed there for a new instance: the record's argument is the EntitySource the data is made
  // for (or null), whose values then fill the script members of the same names.
  explicit EntityPrefabData(const NativeConstruct& record);
  // The entries' references in order, then the source.
  ~EntityPrefabData() override;
  EntityPrefabData(const EntityPrefabData&) = delete;
  EntityPrefabData& operator=(const EntityPrefabData&) = delete;

  // Script instance memory: the script VM's allocator while one exists.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // The last reference deletes the object: a native one itself, a VM-placed one through its
  // class.
  void Delete() override;
  // A script delete frees only VM memory: native memory is not the class's to give back.
  void DeleteObject() override;

  // The prefab's entity source, or null.
  EntitySource* GetSource() const { return source_.Get(); }
  // The resource name of the source; the empty name without one.
  ResourceName GetPrefabName() const;
  const GenericArray<EntityComponentEntry>& GetEntries() const { return entries_; }

  // Collects the component sources of `prefab_source` through its entity
  // class and makes one entry each. False, with no entries, when validation
  // was asked for and the class refused the list.
  bool BuildComponentData(EntitySource* prefab_source, BaseContainer* context, bool validate);

  // An entity made from the prefab is gone: its prefab base counts one user
  // fewer.
  void ReleaseUser();

 private:
  RefPtr<EntitySource> source_;
  GenericArray<EntityComponentEntry> entries_;
  bool in_vm_memory_ = false;
};

// The shared prefab data of `base` for a new user `entity` (which, when
// given, holds it from then on): the first user makes it, building its
// component data unless an earlier build failed (validating only the first
// build ever). Null, counting no user, when none could be made.
RefPtr<EntityPrefabData> AcquirePrefabData(EntityPrefabBase* base, BaseContainer* context,
                                           Entity* entity);

}  // namespace tsr
