#pragma once
// Loading a resource by name for natives that hand resources to scripts.

#include <cstdint>

#include "reflection/containers/base_container.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_manager.h"
#include "system/resources/resource_name.h"

namespace tsr {

// A new reference to the resource the manager loads for `name` when it is a
// BaseResourceObject; null for no manager, the empty name, nothing loaded or another kind.
RefPtr<BaseResourceObject> LoadBaseResourceObjectResource(ResourceManager* manager,
                                                          const ResourceName& name, uint32_t flags);

}  // namespace tsr
