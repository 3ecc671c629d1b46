#pragma once
// The identity by which a container's resource name is looked up in the
// engine's resource database: the address of the name's GUID, or of a shared
// GUID of 0 for the empty name.

#include <cstdint>

#include "entity/resource_name.h"

namespace tsr {

inline const uint64_t* ContainerNameRef(const ResourceName& name) {
  static constexpr uint64_t kNoGuid = 0;
  return name ? &name->guid : &kNoGuid;
}

}  // namespace tsr
