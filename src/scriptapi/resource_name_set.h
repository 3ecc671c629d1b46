#pragma once
// Whether a resource name stands for a stored resource: it has a GUID and its
// path names a file (holds a '.'). Names made up for objects inside a file (a
// new object id without a path) and bare paths are not stored resources.

#include <cstring>

#include "entity/resource_name.h"

namespace tsr {

inline bool IsResourceNameSet(const ResourceName& name) {
  if (!name || name->guid == 0) return false;
  const char* path = name->path.c_str();
  return std::strrchr(path, '.') != nullptr;
}

}  // namespace tsr
