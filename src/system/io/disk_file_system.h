#pragma once
// A FileSystem over the native disk, for hosts and tests to install:
//  - "$name:rest" is rest inside the folder given for the root "name" (AddRoot);
//  - any other path is a native path (a backslash is a separator);
//  - a file id names the path given for it (AddFileId); the options are not used.
// Files of 4 GiB or more are not opened for reading, and writes stop short of 4 GiB, because
// file objects count in 32 bits.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/io/file_system.h"

namespace tsr {

class DiskFileSystem final : public FileSystem {
 public:
  // Maps "$<name>:" to `folder` (replacing an earlier mapping of that name).
  void AddRoot(std::string_view name, std::string_view folder);
  // `path` may be an engine path; it is resolved when the id is opened.
  void AddFileId(uint32_t file_id, std::string_view path);

  std::unique_ptr<FileSystemFile> OpenById(uint32_t file_id, uint32_t mode,
                                           uint32_t options) override;
  std::unique_ptr<FileSystemFile> OpenByName(const DynStringBase& path, uint32_t mode,
                                             uint32_t options) override;
  std::unique_ptr<FileSystemFile> OpenByPath(const char* path, uint32_t mode,
                                             uint32_t options) override;
  bool ResolvePath(StringView engine_path, char* native_path, uint32_t capacity) override;

  // The native path of `engine_path`, or false when it names an unknown root.
  bool Resolve(std::string_view engine_path, std::string* native_path) const;

 private:
  std::unique_ptr<FileSystemFile> Open(std::string_view engine_path, uint32_t mode) const;

  std::vector<std::pair<std::string, std::string>> roots_;
  std::vector<std::pair<uint32_t, std::string>> file_ids_;
};

}  // namespace tsr
