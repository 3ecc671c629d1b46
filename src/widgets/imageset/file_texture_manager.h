#pragma once
// FileTextureManager: a resource manager that hands out texture resources read from files
// through the engine's file system (PNG or JPEG contents, whatever the extension), each file
// once while a reference to it lives. For hosts and tools without the engine's own manager.
//
//   FileTextureManager textures;
//   SetResourceManager(&textures);
//   LoadTextureResource(texture, name, kWidgetTextureLoadFlags);

#include <cstdint>
#include <map>
#include <string>

#include "system/resources/resource_manager.h"
#include "widgets/imageset/texture_resource.h"

namespace tsr {

class FileTextureManager : public ResourceManager {
 public:
  int64_t ReleaseUnused(int32_t limit) override;
  int64_t ReleaseMemory(int64_t requested) override { return 0; }
  // The texture of the file at the name's path; null when it cannot be read or decoded.
  RefPtr<SharedItem> LoadResource(const ResourceName& name, uint32_t flags) override;

  // How many files were read and decoded.
  uint32_t GetFileLoads() const { return file_loads_; }

 private:
  std::map<std::string, RefPtr<TextureResource>> textures_;
  uint32_t file_loads_ = 0;
};

}  // namespace tsr
