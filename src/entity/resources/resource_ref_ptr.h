#pragma once
// ResourceRefPtr: counted holding of resource objects where the holder is a
// field of another object, such as a container's ancestor.

#include "reflection/containers/base_container.h"

namespace tsr {

struct ResourceRefPtr {
  // Makes `ancestor` (null allowed) the container's ancestor: the new one
  // gains a reference before the old one is released, so an ancestor that is
  // only kept alive by the old chain survives. Nothing when it is the same.
  static void Assign(BaseContainer* container, BaseContainer* ancestor) {
    SetAncestor(container, ancestor);
  }
};

}  // namespace tsr
