#pragma once
// Sequential reading of one file, or of standard input, in caller-sized blocks.

#include <cstddef>
#include <string_view>

namespace tsr::platform {

class FileReader {
 public:
  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader() { Close(); }

  // Opens an existing file for reading. A backslash in `path` is a separator.
  // Fails for an empty path, a missing file and a directory: a directory opens
  // on Linux but holds no text, and reading it as an empty input would hide
  // the caller's mistake.
  bool Open(std::string_view path);

  // Reads from standard input (fd 0), which Close() leaves open.
  void OpenStandardInput();

  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to `size` bytes. Returns the count read, 0 at the end of the
  // input, or -1 on a read error (or when nothing is open).
  long Read(void* buffer, size_t size);

  void Close();

 private:
  int fd_ = -1;
  bool owns_fd_ = false;
};

}  // namespace tsr::platform
