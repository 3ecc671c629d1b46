#pragma once
// ResourceObject: the base of resources that are loaded from a file and may be
// handed to the resource manager when released. Only the release tag exists so
// far: the byte a script's Release stores for the manager's release.

#include <cstdint>

#include "reflection/base_container.h"
#include "system/core/base_item.h"

namespace tsr {

class ResourceObject : public BaseResourceObject {
  TSR_TYPED_ITEM(ResourceObject, BaseResourceObject);

 public:
  ResourceObject() = default;
  ResourceObject(const ResourceObject&) = delete;
  ResourceObject& operator=(const ResourceObject&) = delete;

  // Handed to the resource manager with a managed release; 0 when made.
  uint8_t releaseTag = 0;
};

}  // namespace tsr
