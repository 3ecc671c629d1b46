/*
 * Reads a whole file into memory, then parses that buffer into a container tree. Each step runs
 * only if the one before succeeded, and a failure at any of them yields a null root.
 */
#include "widgets/manager/container_file.h"

#include <memory>
#include <vector>

#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/containers/base_container.h"
#include "system/io/file_system.h"
#include "system/io/stream.h"
#include "system/log/log.h"

namespace tsr {

RefPtr<BaseContainer> ReadContainerFile(const ResourceName& name, ClassRegistry* resolver,
                                        GenericArray<RefPtr<BaseContainer>>* created,
                                        const char* kind) {
  RefPtr<BaseContainer> root;
  FileSystem* files = GetFileSystem();
  const char* path = name ? name->path.c_str() : "";
  // A missing file system or an empty name returns null without a log line.
  if (files == nullptr || *path == '\0') return root;
  std::unique_ptr<FileSystemFile> file = files->OpenByPath(path, kFileModeRead, 0);
  if (file == nullptr) {
    LogPrintf(ERROR, GUI, "Cannot open %s\"%s\"", kind, path);
    return root;
  }
  std::vector<uint8_t> bytes(file->Size());
  // A short read counts as failure, so a truncated buffer is never parsed.
  if (file->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
    LogPrintf(ERROR, GUI, "Cannot read %s\"%s\"", kind, path);
    return root;
  }
  CBufferInputStream stream(bytes.data(), bytes.size());
  ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  LoadContainer(&adapter, root, name, &stream, resolver, created);
  if (!adapter.Succeeded()) {
    // Parsing may have stored objects before failing. The whole array is emptied, including
    // entries the caller had put there earlier.
    if (created != nullptr) created->Clear();
    root.Release();
  }
  return root;
}

}  // namespace tsr
