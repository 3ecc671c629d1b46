#pragma once
// ResourceObject: the base of resources that are loaded from a file. It is its own
// ResourceRef (file handle, last use, pending load), loads itself synchronously (Load) or
// makes a job that loads it on the file system's loading threads (CreateLoader), and, once
// the resource manager has marked it managed, goes to the manager on its last release
// instead of being destroyed.

#include <cstdint>

#include "reflection/containers/base_container.h"
#include "system/core/base_item.h"
#include "system/io/stream.h"
#include "system/resources/resource_ref.h"

namespace tsr {

class LoadResource;

class ResourceObject : public BaseResourceObject, public ResourceRef {
  TSR_TYPED_ITEM(ResourceObject, BaseResourceObject);

 public:
  ResourceObject() = default;
  ResourceObject(const ResourceObject&) = delete;
  ResourceObject& operator=(const ResourceObject&) = delete;

  // The last reference: a managed object goes to the resource manager with its release tag
  // (destroyed here when there is no manager), any other object is destroyed.
  void Delete() override;
  // A managed object passes through its type's lock in the manager, so that taking it up
  // again waits while the manager holds that lock.
  void OnFirstReference() override;
  // Unloads, then destroys.
  void Destroy() override;

  // Also finds where the file name starts in the path.
  void SetResourceName(const ResourceName& name) override;
  ResourceRef* GetResourceRef() override { return this; }
  // No load pending.
  bool IsLoaded() const override { return pendingLoad == nullptr; }
  // Each answers for both bases.
  uint64_t GetMemorySize() const override { return 0; }
  int32_t GetResourceTypeIndex() const override { return 0; }
  const ResourceName& GetResourceName() const override { return GetName(); }

  // Drops the loaded data; nothing here.
  virtual void ResetData() {}
  // Only a managed object that answers IsUnloadable is unloaded, and only by the resource
  // manager; nothing without one.
  virtual void Unload();
  // The job that loads this resource asynchronously; null for kinds that only load at once.
  virtual LoadResource* CreateLoader() { return nullptr; }
  virtual bool LoadFromStream(CInputStream& stream, uint32_t argument) { return true; }
  // Unloads and resets, then reads `stream`, or without one the file the name's path names.
  // False when no file opened or the reading failed.
  virtual bool Load(CInputStream* stream, uint32_t argument);

  // Where the file name starts in the name's path: just after the last '/', 0 without one.
  uint16_t fileNameOffset = 0;
  // Handed to the resource manager with a managed release; 0 when made.
  uint8_t releaseTag = 0;
};

// Releases one reference of the held resource (the last one as ResourceObject::Delete says)
// and clears the holder in any case.
template <class T>
void ResourceRelease(T*& holder) {
  ReleaseReference(static_cast<BaseResourceObject*>(holder));
  holder = nullptr;
}
template <class T>
void ResourceRelease(RefPtr<T>& holder) {
  holder.Release();
}

}  // namespace tsr
