#pragma once
// EntityComponent: a part of an entity that receives its events. The entity
// owns it; Destroy deletes it.

#include <cstdint>

#include "entity_runtime/components/entity_event_handler.h"
#include "system/core/base_item.h"
#include "system/core/disable_copy.h"

namespace tsr {

class Entity;
class EntityComponentContainer;

class EntityComponent : public BaseItem, public EntityEventHandler, private CDisableCopy {
  TSR_TYPED_ITEM(EntityComponent, BaseItem);

 public:
  EntityComponent() = default;
  ~EntityComponent() override = default;

  // Told when the component leaves its entity.
  virtual void OnDetach(Entity* entity) {}
  virtual void Destroy() { delete this; }
  virtual uint32_t GetMemorySize() const { return GetSize(); }
  // The event bits the component wants.
  virtual uint32_t GetEventMask() const { return 0; }
  // The component as a container of further components, or null: the run-time
  // test through which broadcasts descend.
  virtual EntityComponentContainer* AsContainer() { return nullptr; }
};

}  // namespace tsr
