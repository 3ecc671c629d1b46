#pragma once
// One open file of the operating system, read and written at a current position.

#include <cstdint>
#include <string_view>

namespace tsr::platform {

class NativeFile {
 public:
  enum class Mode {
    kRead,    // an existing file, read only
    kWrite,   // created, or emptied when it exists; write only
    kAppend,  // created when missing, kept when it exists; every write goes to its end
  };

  NativeFile() = default;
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;
  ~NativeFile() { Close(); }

  // A backslash in `path` is a separator. Folders are never opened as files.
  bool Open(std::string_view path, Mode mode);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Both loop until `count` bytes have moved, the file ends, or the system reports an error;
  // they return the bytes moved before that.
  uint64_t Read(void* destination, uint64_t count);
  uint64_t Write(const void* source, uint64_t count);
  // Like Read, at `offset` from the start, leaving the current position where it is; several
  // threads may read one file this way at once.
  uint64_t ReadAt(uint64_t offset, void* destination, uint64_t count) const;

  // The new position from the start, or -1 (the position is then unchanged).
  int64_t SeekFromStart(uint64_t offset);
  int64_t Position() const;
  // The file's size in bytes, or -1.
  int64_t Size() const;

 private:
  int fd_ = -1;
};

}  // namespace tsr::platform
