#pragma once
// A FileSystem over the native disk, for hosts and tests to install:
//  - "$name:rest" is rest inside the folder given for the root "name" (AddRoot); a rest that
//    starts with '/' or '\' (also "\\host"), starts with a drive letter ("C:") or has a ".."
//    segment names nothing, so a root's paths never leave its folder;
//  - any other path is a native path (a backslash is a separator);
//  - a file id (a handle) names the path given for it (AddFileId, or AcquireHandle, which
//    picks a free id); the options are not used;
//  - loads (RequestLoad) run on the job scheduler's workers, the highest priority first; with
//    no scheduler they run on the calling thread;
//  - the roots are the mounted file systems, indexed in the order they were first added.
// Files of 4 GiB or more are not opened for reading, and writes stop short of 4 GiB, because
// file objects count in 32 bits.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/io/file_system.h"

namespace tsr {

class DiskFileSystem final : public FileSystem {
 public:
  DiskFileSystem() = default;
  // Drops the loads still queued (they stay idle) and waits for the running ones.
  ~DiskFileSystem() override;
  DiskFileSystem(const DiskFileSystem&) = delete;
  DiskFileSystem& operator=(const DiskFileSystem&) = delete;

  // Maps "$<name>:" to `folder` (replacing an earlier mapping of that name). Roots are set up
  // before other threads use the file system.
  void AddRoot(std::string_view name, std::string_view folder);
  // `path` may be an engine path; it is resolved when the id is opened.
  void AddFileId(uint32_t file_id, std::string_view path);
  // A new handle for `path` (never kNoFileHandle), given back with ReleaseHandle.
  uint32_t AcquireHandle(std::string_view path);
  // Whether the handle is in the table.
  bool HasHandle(uint32_t file_handle) const;
  void ReleaseHandle(uint32_t file_handle) override;

  uint32_t RequestLoad(uint32_t file_handle, uint16_t priority, FileLoadRequest* request) override;
  bool CancelLoad(FileLoadRequest* request) override;
  // The loads queued and not yet started.
  uint32_t GetQueuedLoadCount() const;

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

  // The path of a handle, copied under the table's lock; false for an unknown handle.
  bool FindHandlePath(uint32_t file_handle, std::string* path) const;
  // Inserts behind the queued loads of equal or higher priority.
  void Enqueue(FileLoadRequest* request);
  // One pass of a loading thread: runs the first queued load, if any.
  void RunNextLoad();

  class LoadPass;

  std::vector<std::pair<std::string, std::string>> roots_;

  mutable std::mutex handle_lock_;
  std::vector<std::pair<uint32_t, std::string>> file_ids_;
  uint32_t next_handle_ = 1;

  mutable std::mutex load_lock_;
  std::condition_variable load_changed_;
  mutable IntrusiveList<FileLoadRequest> queued_;  // walked by the const count
  uint32_t passes_outstanding_ = 0;
  uint32_t next_request_id_ = 0;
};

}  // namespace tsr
