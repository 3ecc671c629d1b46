/*
 * Implements file queries, folder listing and replacing copies on POSIX calls, after NativePath
 * has converted each incoming path; a path without a conversion fails the operation. GetFileInfo
 * and FileSearch share ToFileInfo, so both describe a file alike. FileSearch keeps its folder
 * stream between Open and Close, while CopyFileReplacing builds the copy under a temporary name
 * and renames it last.
 */
#include "platform/files/file_ops.h"

#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/files/native_path.h"
#include "platform/threads/clock.h"

namespace tsr::platform {
namespace {

uint64_t ToFileTime(const timespec& time) {
  // Times before 1970 are reported as 0; after that, nanoseconds are cut to whole 100 ns ticks, so
  // 250 ns counts as 2.
  if (time.tv_sec < 0) return 0;
  return kFileTimeUnixEpoch + static_cast<uint64_t>(time.tv_sec) * kFileTimeTicksPerSecond +
         static_cast<uint64_t>(time.tv_nsec) / 100;
}

FileInfo ToFileInfo(const struct stat& status) {
  FileInfo info;
  info.is_directory = S_ISDIR(status.st_mode);
  info.is_regular = S_ISREG(status.st_mode);
  info.read_only = (status.st_mode & S_IWUSR) == 0;
  info.size = static_cast<uint64_t>(status.st_size);
  info.last_write_time = ToFileTime(status.st_mtim);
  return info;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // A write may take fewer bytes than asked: if 4096 of 10000 go out, the loop resumes at offset
    // 4096 with 5904 left.
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool CopyBytes(int from, int to) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, buffer, static_cast<size_t>(n))) return false;
  }
}

// The folder part of a native path: "." without a separator, "/" for the root.
std::string FolderOf(const std::string& path, size_t separator) {
  if (separator == std::string::npos) return ".";
  // Cutting at index 0 would leave an empty folder name, so "/x" gives "/" while "a/x" gives "a".
  return separator == 0 ? "/" : path.substr(0, separator);
}

}  // namespace

bool GetFileInfo(std::string_view path, FileInfo* info) {
  const std::optional<std::string> native_path = NativePath(path);
  if (!native_path || native_path->empty()) return false;
  struct stat status {};
  if (::stat(native_path->c_str(), &status) != 0) return false;
  *info = ToFileInfo(status);
  return true;
}

bool FileSearch::Open(std::string_view pattern_path) {
  Close();
  const std::optional<std::string> native_path = NativePath(pattern_path);
  if (!native_path) return false;
  const size_t separator = native_path->rfind('/');
  folder_ = FolderOf(*native_path, separator);
  pattern_ = separator == std::string::npos ? *native_path : native_path->substr(separator + 1);
  dir_ = ::opendir(folder_.c_str());
  return dir_ != nullptr;
}

bool FileSearch::Next(FoundFile* found) {
  if (dir_ == nullptr) return false;
  while (const dirent* entry = ::readdir(dir_)) {
    if (::fnmatch(pattern_.c_str(), entry->d_name, 0) != 0) continue;
    struct stat status {};
    // Looks the name up relative to the open folder, so a later change of the current directory
    // does not matter; a dangling link fails here and is skipped.
    if (::fstatat(::dirfd(dir_), entry->d_name, &status, 0) != 0) continue;
    found->name = entry->d_name;
    found->info = ToFileInfo(status);
    return true;
  }
  return false;
}

void FileSearch::Close() {
  if (dir_ != nullptr) ::closedir(dir_);
  dir_ = nullptr;
}

bool CopyFileReplacing(std::string_view source, std::string_view target) {
  const std::optional<std::string> source_path = NativePath(source);
  const std::optional<std::string> target_path = NativePath(target);
  if (!source_path || !target_path || source_path->empty() || target_path->empty()) return false;

  // Non-blocking, so that a pipe in the file's place cannot stall the open.
  const int from = OpenRetrying(source_path->c_str(), O_RDONLY | O_NONBLOCK);
  if (from < 0) return false;
  struct stat status {};
  // Checks the open descriptor rather than the name, so the answer holds for the very file that is
  // read below.
  if (::fstat(from, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(from);
    return false;
  }

  // The temporary file sits in the target's folder because rename cannot cross file systems.
  std::string temporary = FolderOf(*target_path, target_path->rfind('/')) + "/.tsr_copy_XXXXXX";
  const int to = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (to < 0) {
    ::close(from);
    return false;
  }
  const timespec times[2] = {status.st_atim, status.st_mtim};
  // mkostemp creates the file with mode 0600, so the source's bits are applied here; the mask
  // drops the file type.
  bool ok = CopyBytes(from, to) && ::fchmod(to, status.st_mode & 07777) == 0;
  ::futimens(to, times);  // the times are a courtesy; the copy stands without them
  // The close comes first in the expression so that it runs even after a failed copy; a delayed
  // write error may show up only here.
  ok = ::close(to) == 0 && ok;
  ::close(from);
  // The rename replaces the target in one step, so it must wait until the copy is complete and
  // closed.
  if (ok) ok = ::rename(temporary.c_str(), target_path->c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace tsr::platform
