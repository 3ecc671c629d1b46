#pragma once
// The engine's resource manager, as the engine heap sees it: something that
// gives memory back when an allocation fails. This program has none, so the
// process-wide pointer stays null unless a host sets it.

#include <cstdint>

namespace tsr {

class ResourceManager {
 public:
  virtual ~ResourceManager() = default;

  // Releases resources that are not in use; returns the bytes freed.
  virtual int64_t ReleaseUnused(int32_t limit) = 0;
  // Releases memory towards `requested` bytes; returns the bytes freed.
  virtual int64_t ReleaseMemory(int64_t requested) = 0;
};

extern ResourceManager* g_resource_manager;

}  // namespace tsr
