#pragma once
// The engine's resource manager, as the core sees it: something that gives
// memory back when an allocation fails and loads resources by name. This
// program has none, so the process-wide pointer stays null unless a host sets
// it.

#include <cstdint>

#include "system/core/base_item.h"
#include "system/core/ref_count.h"

namespace tsr {

class ResourceName;

class ResourceManager {
 public:
  virtual ~ResourceManager() = default;

  // Releases resources that are not in use; returns the bytes freed.
  virtual int64_t ReleaseUnused(int32_t limit) = 0;
  // Releases memory towards `requested` bytes; returns the bytes freed.
  virtual int64_t ReleaseMemory(int64_t requested) = 0;
  // The loaded resource of that name, or null when there is none.
  virtual RefPtr<SharedItem> LoadResource(const ResourceName& name, uint32_t flags) {
    return nullptr;
  }
};

extern ResourceManager* g_resource_manager;

}  // namespace tsr
