/*
 * Wraps one file descriptor with reads, writes and seeks that take 64-bit counts and offsets. Open
 * stores the descriptor only once the file has passed its checks; while nothing is open, transfers
 * answer 0 and the position and size calls -1. Read, Write and SeekFromStart share the
 * descriptor's position, whereas ReadAt passes its own offset to the system.
 */
#include "platform/files/native_file.h"

#include "platform/files/native_path.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

namespace tsr::platform {
namespace {

// One read() or write() moves at most this much on Linux anyway.
constexpr uint64_t kMaxTransfer = 0x7FFFF000;

}  // namespace

bool NativeFile::Open(std::string_view path, Mode mode) {
  Close();
  const auto native = NativePath(path);
  if (path.empty() || !native) return false;
  int flags = O_RDONLY;
  if (mode == Mode::kWrite) flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (mode == Mode::kAppend) flags = O_WRONLY | O_CREAT | O_APPEND;
  int fd;
  do {
    fd = ::open(native->c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat info {};
  // A directory opens without error under O_RDONLY, so it is turned away here.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  // The position starts at the end, as every write will, so that it tells the truth at once.
  if (mode == Mode::kAppend && ::lseek(fd, 0, SEEK_END) < 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void NativeFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

uint64_t NativeFile::Read(void* destination, uint64_t count) {
  if (fd_ < 0) return 0;
  auto* out = static_cast<char*>(destination);
  uint64_t done = 0;
  while (done < count) {
    // A count of 0x80000000 goes as 0x7FFFF000 bytes and then 0x1000, if the system moves each
    // chunk whole.
    const uint64_t chunk = count - done < kMaxTransfer ? count - done : kMaxTransfer;
    const ssize_t n = ::read(fd_, out + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file and a negative count an error; both keep the bytes already read.
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  return done;
}

uint64_t NativeFile::ReadAt(uint64_t offset, void* destination, uint64_t count) const {
  if (fd_ < 0) return 0;
  auto* out = static_cast<char*>(destination);
  uint64_t done = 0;
  while (done < count) {
    const uint64_t at = offset + done;
    // Past this the cast to off_t would turn negative, so the loop ends with what it has.
    if (at > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) break;
    const uint64_t chunk = count - done < kMaxTransfer ? count - done : kMaxTransfer;
    const ssize_t n = ::pread(fd_, out + done, chunk, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  return done;
}

uint64_t NativeFile::Write(const void* source, uint64_t count) {
  if (fd_ < 0) return 0;
  const auto* in = static_cast<const char*>(source);
  uint64_t done = 0;
  while (done < count) {
    const uint64_t chunk = count - done < kMaxTransfer ? count - done : kMaxTransfer;
    const ssize_t n = ::write(fd_, in + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  return done;
}

int64_t NativeFile::SeekFromStart(uint64_t offset) {
  if (fd_ < 0 || offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return -1;
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
}

int64_t NativeFile::Position() const {
  // A seek by 0 from the current position moves nothing and returns where it stands.
  return fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR);
}

int64_t NativeFile::Size() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return -1;
  return info.st_size;
}

}  // namespace tsr::platform
