#pragma once
// The engine's process-wide file system. Nothing in the engine creates one: a host installs
// it (SetFileSystem) before engine code opens files. Where none is installed, the file streams
// stay closed and the engine's log files stay unopened.
//
// Positions and counts of file objects are 32-bit: files stay below 4 GiB.

#include <cstdint>
#include <memory>

#include "system/strings/dyn_string.h"
#include "system/strings/string_view.h"

namespace tsr {

enum FileMode : uint32_t {
  kFileModeRead = 1,
  kFileModeWrite = 4,  // created, or emptied when it exists
};

enum FileSeekOrigin : uint32_t {
  kFileSeekFromStart = 0,
};

// One open file; deleting it closes the file.
class FileSystemFile {
 public:
  virtual ~FileSystemFile() = default;
  // Both return the bytes moved.
  virtual uint32_t Read(void* destination, uint32_t count) = 0;
  virtual uint32_t Write(const void* source, uint32_t count) = 0;
  virtual uint32_t Position() = 0;
  virtual uint32_t Size() = 0;
  // False when the origin is unknown or the system refuses; the position is then unchanged.
  virtual bool Seek(uint32_t offset, uint32_t origin) = 0;
};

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
};

// The installed file system, or null.
FileSystem* GetFileSystem();
bool HasFileSystem();

// Installs `file_system` (null removes it) and returns the one it replaces. The caller keeps
// ownership and keeps it alive while installed.
FileSystem* SetFileSystem(FileSystem* file_system);

}  // namespace tsr
