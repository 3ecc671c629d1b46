#pragma once
// A FileSystem over the native disk, for hosts and tests to install:
//  - "$name:rest" is rest inside the folder given for the root "name" (AddRoot); a rest that
//    starts with '/' or '\' (also "\\host"), starts with a drive letter ("C:") or has a ".."
//    segment names nothing, so a root's paths never leave its folder;
//  - any other path is a native path (a backslash is a separator);
//  - a file id names the path given for it (AddFileId); the options are not used;
//  - the roots are the mounted file systems, indexed in the order they were first added.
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
  bool Exists(const char* path, int32_t file_system_index) override;
  bool Delete(const char* path) override;
  bool MakeDirectory(const char* path) override;
  // Lists the one folder `path` names; a pattern with '/', '\' or ".." matches nothing.
  uint32_t FindFiles(const char* path, const char* pattern, const FindFilesCallback& callback,
                     uint32_t max_count, int32_t file_system_index) override;
  uint32_t GetFileSystemCount() const override;
  DynStringBase GetFileSystemName(uint32_t index) const override;

  // The native path of `engine_path`, or false when it names an unknown root.
  bool Resolve(std::string_view engine_path, std::string* native_path) const;

 private:
  std::unique_ptr<FileSystemFile> Open(std::string_view engine_path, uint32_t mode) const;
  // As Resolve, also giving the index of the root the path lies in (-1 for a native path).
  bool ResolveInRoot(std::string_view engine_path, std::string* native_path,
                     int32_t* root_index) const;
  // Resolve for a caller's text and file-system index (-1: any).
  bool ResolveIn(const char* path, int32_t file_system_index, std::string* native_path,
                 int32_t* root_index) const;

  std::vector<std::pair<std::string, std::string>> roots_;
  std::vector<std::pair<uint32_t, std::string>> file_ids_;
};

}  // namespace tsr
