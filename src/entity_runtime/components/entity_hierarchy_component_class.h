#pragma once
// EntityHierarchyComponentClass ("Hierarchy"): the component class that
// attaches an entity to the parent its spawn names, at a pivot of the parent's
// mesh, with automatic transformation and merged physics as its source says.

#include <cstdint>

#include "entity_runtime/components/entity_component_class.h"

namespace tsr {

class EntityHierarchyComponentClass : public EntityComponentClass {
  TSR_TYPED_ITEM(EntityHierarchyComponentClass, EntityComponentClass);

 public:
  inline static uint32_t pivot_id_index = 0;
  inline static uint32_t auto_transform_index = 0;
  inline static uint32_t merge_physics_index = 0;

  EntityHierarchyComponentClass(const char* name, BaseClass* parent);

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  // Attaches the entity; null (a root) when the spawn names no parent or the
  // pivot's bone is unknown.
  EntityComponent* CreateComponent(BaseContainer* source, ManagedInstance* prefab_data,
                                   const EntityComponentCreateContext& context) override;
  // Visual component classes.
  bool MatchesClass(const BaseClass* descriptor) const override;
  // One hierarchy component per entity.
  GenericArray<uint64_t> GetExclusiveClassKeys() const override;
};

}  // namespace tsr
