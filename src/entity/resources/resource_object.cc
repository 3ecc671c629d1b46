/*
 * Takes a file-backed resource from its name through loading to its end. The managed mark and the
 * presence of a manager decide whether the last release goes to the manager or straight to
 * Destroy.
 */
#include "entity/resources/resource_object.h"

#include "system/io/file_stream.h"
#include "system/resources/resource_manager.h"

namespace tsr {

void ResourceObject::Delete() {
  ResourceManager* manager = GetResourceManager();
  if (managed != 0 && manager != nullptr) {
    manager->Release(this, releaseTag);
    return;
  }
  // A managed object that outlived its manager has nobody else to end it.
  Destroy();
}

void ResourceObject::OnFirstReference() {
  if (managed == 0 || GetResourceManager() == nullptr) return;
  if (CriticalSection* lock = GetResourceManager()->GetTypeLock(GetResourceTypeIndex())) {
    CriticalSectionGuard pass(*lock);
  }
}

void ResourceObject::Destroy() {
  Unload();
  BaseResourceObject::Destroy();
}

void ResourceObject::SetResourceName(const ResourceName& name) {
  BaseResourceObject::SetResourceName(name);
  const DynStringBase& path = ResourceName::GetPath(name);
  const char* text = path.c_str();
  uint32_t offset = 0;
  // Scans backwards for the last slash: in "a/b.txt" it sits at index 1, so i is 2 and the offset
  // is 2. An empty path skips the loop and keeps 0.
  for (uint32_t i = path.Length(); i > 0; --i) {
    if (text[i - 1] == '/') {
      offset = i;
      break;
    }
  }
  // The field is 16 bits wide; a longer path keeps no usable offset.
  fileNameOffset = offset <= UINT16_MAX ? static_cast<uint16_t>(offset) : 0;
}

void ResourceObject::Unload() {
  ResourceManager* manager = GetResourceManager();
  if (managed != 0 && IsUnloadable() && manager != nullptr) manager->Unload(this);
}

bool ResourceObject::Load(CInputStream* stream, uint32_t argument) {
  Unload();
  // The old data goes before a file is opened, so a failed open leaves the object reset rather
  // than with its former contents.
  ResetData();
  if (stream != nullptr) return LoadFromStream(*stream, argument);
  CFileInputStream file;
  if (!file.OpenPath(ResourceName::GetPath(GetName()).c_str(), 0)) return false;
  return LoadFromStream(file, argument);
}

}  // namespace tsr
