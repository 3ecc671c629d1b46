/*
 * Keeps decoded textures in a map by file path, so a repeated request for a path is answered from
 * memory until ReleaseUnused drops the entry.
 */
#include "widgets/imageset/file_texture_manager.h"

#include <iterator>
#include <memory>
#include <vector>

#include "system/io/file_system.h"
#include "system/resources/resource_name.h"

namespace tsr {

int64_t FileTextureManager::ReleaseUnused(int32_t limit) {
  for (auto it = textures_.begin(); it != textures_.end();) {
    // A count of 1 means that the map holds the last reference. Going on from the iterator erase
    // returns avoids stepping from a removed element.
    it = it->second->RefCount() == 1 ? textures_.erase(it) : std::next(it);
  }
  return 0;
}

RefPtr<SharedItem> FileTextureManager::LoadResource(const ResourceName& name, uint32_t flags) {
  const char* path = name ? name->path.c_str() : "";
  FileSystem* files = GetFileSystem();
  if (files == nullptr || *path == '\0') return nullptr;
  auto found = textures_.find(path);
  if (found != textures_.end()) return RefPtr<SharedItem>(found->second.Get());
  std::unique_ptr<FileSystemFile> file = files->OpenByPath(path, kFileModeRead, 0);
  if (file == nullptr) return nullptr;
  std::vector<uint8_t> bytes(file->Size());
  if (file->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
    return nullptr;
  }
  ++file_loads_;
  RefPtr<TextureResource> texture = MakeTextureResource(bytes.data(), bytes.size());
  if (!texture) return nullptr;
  // Reached only after a full read and decode, so a failed path is tried again on the next
  // request.
  textures_.emplace(path, texture);
  return RefPtr<SharedItem>(texture.Get());
}

}  // namespace tsr
