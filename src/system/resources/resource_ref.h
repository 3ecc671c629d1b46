#pragma once
// ResourceRef: a resource's link to the file system and the resource manager: the handle of
// its file, the frame it was last used in (the manager unloads what has not been used for a
// while), and the asynchronous load that is filling it, if any.

#include <cstdint>

#include "system/io/file_system.h"
#include "system/resources/resource_name.h"

namespace tsr {

class ResourceRef {
 public:
  ResourceRef() = default;
  ResourceRef(const ResourceRef&) = delete;
  ResourceRef& operator=(const ResourceRef&) = delete;
  // Gives the file handle back.
  virtual ~ResourceRef();

  // Stamps the use with the global frame number.
  virtual void MarkUsed(uint16_t value);
  virtual bool IsUnloadable() const { return false; }
  // No load pending, and at least two frames since the last use (counted unsigned, so the
  // frame number may wrap).
  virtual bool CanUnload() const;
  virtual uint16_t GetPriority() const { return priority; }
  virtual uint64_t GetMemorySize() const { return 0; }
  virtual int32_t GetResourceTypeIndex() const { return 0; }
  // The shared empty name here.
  virtual const ResourceName& GetResourceName() const;
  // Frees the loaded data; answers the bytes freed.
  virtual uint64_t ReleaseData() { return 0; }

  // Called by a load job that goes away.
  void ClearLoadResource() { pendingLoad = nullptr; }
  // Gives the file handle back to the installed file system; nothing without a handle.
  void ReleaseFileHandle();

  uint32_t lastUseFrame = 0;
  uint16_t lastUseValue = 0;
  // Non-zero when the resource manager owns the release and unload.
  uint8_t managed = 0;
  // Kept for the resource manager.
  int32_t managerSlot = -1;
  // The file load that is filling the resource; null when none is.
  FileLoadRequest* pendingLoad = nullptr;
  uint32_t fileHandle = kNoFileHandle;
  // Handed to the file system with the handle when the file is opened.
  uint32_t fileArgument = 0;
  uint16_t priority = 0;
};

}  // namespace tsr
