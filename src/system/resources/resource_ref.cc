/*
 * Stamps a resource's last use and gives its file handle back.
 */
#include "system/resources/resource_ref.h"

#include "system/resources/resource_manager.h"

namespace tsr {

ResourceRef::~ResourceRef() {
  ReleaseFileHandle();
}

void ResourceRef::MarkUsed(uint16_t value) {
  lastUseFrame = GetGlobalFrameNumber();
  lastUseValue = value;
}

bool ResourceRef::CanUnload() const {
  // The unsigned difference survives a wrap: last used at 4294967295 and now at 1 gives 2.
  return pendingLoad == nullptr && static_cast<uint32_t>(GetGlobalFrameNumber() - lastUseFrame) > 1;
}

const ResourceName& ResourceRef::GetResourceName() const {
  static const ResourceName empty;
  return empty;
}

void ResourceRef::ReleaseFileHandle() {
  if (fileHandle == kNoFileHandle) return;
  if (FileSystem* file_system = GetFileSystem()) file_system->ReleaseHandle(fileHandle);
  // Cleared even without a file system, so a repeated call does nothing.
  fileHandle = kNoFileHandle;
}

}  // namespace tsr
