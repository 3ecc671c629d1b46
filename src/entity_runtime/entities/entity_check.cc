#include "entity_runtime/entities/entity_check.h"

#include "entity_runtime/entities/entity.h"
#include "script/context/script_context.h"

namespace tsr {

Entity* CheckEntityNotDeleted(Entity* entity) {
  // Only the deleted bit counts: an entity the world is destroying is still
  // usable by the natives. Without a VM there is nobody to raise it to.
  if (entity != nullptr && entity->IsDeleted() && MainScriptVM.Get() != nullptr) {
    MainScriptVM->Error("Entity is already deleted", 1);
  }
  return entity;
}

}  // namespace tsr
