/*
 * Casts through ItemCast here, so callers need only forward declarations.
 */
#include "config/support/container_cast.h"

#include "reflection/containers/base_container.h"

namespace tsr {

BaseContainer* CastToBaseContainer(BaseItem* object) {
  return ItemCast<BaseContainer>(object);
}

}  // namespace tsr
