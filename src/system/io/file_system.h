#pragma once
// The engine's process-wide file system. Nothing in the engine creates one: a host installs
// it (SetFileSystem) before engine code opens files. Where none is installed, the file streams
// stay closed and the engine's log files stay unopened.
//
// Positions and counts of file objects are 32-bit: files stay below 4 GiB.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "system/containers/intrusive_list.h"
#include "system/strings/dyn_string.h"
#include "system/strings/string_view.h"

namespace tsr {

// The open mode is the low byte; the bits above it are hints that do not change the mode.
enum FileMode : uint32_t {
  kFileModeRead = 1,
  kFileModeWrite = 4,   // created, or emptied when it exists
  kFileModeAppend = 8,  // created when missing; written at its end
  kFileModeMask = 0xFF,
  kFileFlagNoPreread = 0x100,  // the file will not be read ahead of the caller
};

// The attribute bits of a found file.
enum FileAttribute : uint32_t {
  kFileAttributeDirectory = 1,
  kFileAttributeHidden = 2,  // the name begins with a '.'
  kFileAttributeReadOnly = 4,
};

// One file found by FileSystem::FindFiles.
struct SFileDescription {
  uint32_t attributes = 0;       // FileAttribute bits
  uint64_t size = 0;             // bytes
  uint64_t last_write_time = 0;  // 100 ns since 1601-01-01 UTC
};

// The index of a found file's file system when it belongs to none of the mounted ones.
inline constexpr uint32_t kNoFileSystemIndex = 0xFFFFFFFF;

enum FileSeekOrigin : uint32_t {
  kFileSeekFromStart = 0,
};

// What a file object has read so far: read calls that delivered bytes, and the bytes.
struct FileReadCounters {
  uint32_t reads = 0;
  uint64_t bytes = 0;
};

// One open file; deleting it closes the file.
class FileSystemFile {
 public:
  virtual ~FileSystemFile() = default;
  // Zero in a file object that does not count.
  virtual FileReadCounters GetReadCounters() const { return {}; }
  // Both return the bytes moved.
  virtual uint32_t Read(void* destination, uint32_t count) = 0;
  virtual uint32_t Write(const void* source, uint32_t count) = 0;
  virtual uint32_t Position() = 0;
  virtual uint32_t Size() = 0;
  // False when the origin is unknown or the system refuses; the position is then unchanged.
  virtual bool Seek(uint32_t offset, uint32_t origin) = 0;

  // Reads one line, up to and including its line feed but at most `max_count` bytes, into
  // `buffer` (room for `max_count` + 1 bytes) and terminates it; the position moves to just
  // after what was returned. Null, with an empty text, when nothing could be read.
  char* ReadLine(char* buffer, uint32_t max_count);
  // True when the position is at (or past) the end of the file.
  bool IsEOF();
};

// A load queued with a file system (RequestLoad): its list links and the work that a loading
// thread runs. The file system owns the links while the request is queued or running; the owner
// keeps the request alive until GetLoadState() says finished, or until CancelLoad returned.
class FileLoadRequest : public IntrusiveListItem<FileLoadRequest> {
 public:
  enum class State : uint32_t { kIdle, kQueued, kRunning, kSucceeded, kFailed };

  FileLoadRequest() = default;
  FileLoadRequest(const FileLoadRequest&) = delete;
  FileLoadRequest& operator=(const FileLoadRequest&) = delete;
  virtual ~FileLoadRequest() = default;

  // Runs on a loading thread; the answer becomes the finished state.
  virtual bool Execute() = 0;

  State GetLoadState() const { return load_state_.load(std::memory_order_acquire); }
  bool IsLoadFinished() const {
    const State state = GetLoadState();
    return state == State::kSucceeded || state == State::kFailed;
  }
  uint16_t GetLoadPriority() const { return load_priority_; }

 protected:
  friend class FileSystem;
  friend class DiskFileSystem;

  void SetLoadState(State state) { load_state_.store(state, std::memory_order_release); }
  void SetLoadPriority(uint16_t priority) { load_priority_ = priority; }

 private:
  std::atomic<State> load_state_{State::kIdle};
  uint16_t load_priority_ = 0;
};

// The handle value that stands for no file.
inline constexpr uint32_t kNoFileHandle = 0xFFFFFFFFu;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Each gives the open file, or null. The options are passed through from the caller.
  virtual std::unique_ptr<FileSystemFile> OpenById(uint32_t file_id, uint32_t mode,
                                                   uint32_t options) = 0;
  virtual std::unique_ptr<FileSystemFile> OpenByName(const DynStringBase& path, uint32_t mode,
                                                     uint32_t options) = 0;
  virtual std::unique_ptr<FileSystemFile> OpenByPath(const char* path, uint32_t mode,
                                                     uint32_t options) = 0;

  // Turns an engine path such as "$logs:engine.log" into a native NUL-terminated path in
  // `native_path` (room for `capacity` characters, NUL included). False, with an empty text
  // when there is room for one, when the path names no known place or does not fit.
  virtual bool ResolvePath(StringView engine_path, char* native_path, uint32_t capacity) = 0;

  // The services below answer "no" (false, nothing found, no mounted file system) in a file
  // system that does not offer them.

  // `file_system_index` -1 accepts a path in any file system; another index only a path that
  // lies in that mounted file system.
  virtual bool Exists(const char* path, int32_t file_system_index);
  // Removes a file; folders are not removed.
  virtual bool Delete(const char* path);
  // Creates one folder (not its parents); true when the folder exists afterwards.
  virtual bool MakeDirectory(const char* path);

  // Gets each found file's name, description and file-system index (kNoFileSystemIndex when
  // none); returns false to stop the search.
  using FindFilesCallback =
      std::function<bool(CStr name, const SFileDescription& description, uint32_t index)>;
  // Calls `callback` for the entries of the folder `path` (files and folders, never "." or
  // "..") whose names match `pattern` (WildcardMatch), at most `max_count` times, and returns
  // how many it reported. `file_system_index` as for Exists.
  virtual uint32_t FindFiles(const char* path, const char* pattern,
                             const FindFilesCallback& callback, uint32_t max_count,
                             int32_t file_system_index);

  // Queues `request` to run on the file system's loading threads, higher priority first, and
  // answers its request id (never 0). A file system without loading threads runs it on the
  // calling thread before answering.
  virtual uint32_t RequestLoad(uint32_t file_handle, uint16_t priority, FileLoadRequest* request);
  // Takes a queued request out of the queue (true). A request that is already running is
  // waited for (false); an idle or finished one is left alone (false).
  virtual bool CancelLoad(FileLoadRequest* request);
  // Gives a resource file handle back; an unknown handle is ignored.
  virtual void ReleaseHandle(uint32_t file_handle);

  // The mounted file systems: their count, and the name that paths carry before the colon
  // ("profile" for "$profile:"); the empty string past the count.
  virtual uint32_t GetFileSystemCount() const;
  virtual DynStringBase GetFileSystemName(uint32_t index) const;

  // Copies the whole content of `source`, from its start, to `destination` at its position.
  // False when a read or a write falls short.
  static bool Copy(FileSystemFile& destination, FileSystemFile& source);
};

// The installed file system, or null.
FileSystem* GetFileSystem();
bool HasFileSystem();

// Installs `file_system` (null removes it) and returns the one it replaces. The caller keeps
// ownership and keeps it alive while installed.
FileSystem* SetFileSystem(FileSystem* file_system);

}  // namespace tsr
