/*
 * Holds one descriptor, a file opened by path or standard input, and hands out its bytes in
 * blocks. Open and OpenStandardInput first close what was open, so a failed Open leaves nothing
 * open. The ownership flag decides whether Close gives the descriptor back to the system.
 */
#include "platform/files/file_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/files/native_path.h"

namespace tsr::platform {

bool FileReader::Open(std::string_view path) {
  Close();
  if (path.empty()) return false;
  const std::optional<std::string> native_path = NativePath(path);
  if (!native_path) return false;
  int fd;
  do {
    fd = ::open(native_path->c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  owns_fd_ = true;
  return true;
}

void FileReader::OpenStandardInput() {
  Close();
  fd_ = STDIN_FILENO;
  owns_fd_ = false;
}

// A short count is not the end of the input; callers read on until 0.
long FileReader::Read(void* buffer, size_t size) {
  if (fd_ < 0) return -1;
  ssize_t count;
  do {
    count = ::read(fd_, buffer, size);
  } while (count < 0 && errno == EINTR);
  return static_cast<long>(count);
}

void FileReader::Close() {
  if (fd_ >= 0 && owns_fd_) ::close(fd_);
  fd_ = -1;
  owns_fd_ = false;
}

}  // namespace tsr::platform
