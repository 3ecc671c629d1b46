/*
 * Tests, removes and creates file system entries by path. Each function converts its path with
 * NativePath and then asks the system afresh, with no state kept between calls. A path holding a
 * NUL never reaches the system: it gives false, or EINVAL from CreateFolder.
 */
#include "platform/files/file_status.h"

#include "platform/files/native_path.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsr::platform {

bool PathExists(std::string_view path) {
  if (path.empty()) return false;
  const auto native = NativePath(path);
  struct stat info {};
  return native && ::stat(native->c_str(), &info) == 0;
}

bool IsSameFile(std::string_view a, std::string_view b) {
  const auto native_a = NativePath(a);
  const auto native_b = NativePath(b);
  struct stat info_a {};
  struct stat info_b {};
  // Inode numbers are unique only within a device, so both must match.
  return !a.empty() && !b.empty() && native_a && native_b &&
         ::stat(native_a->c_str(), &info_a) == 0 && ::stat(native_b->c_str(), &info_b) == 0 &&
         info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino;
}

bool RemoveFile(std::string_view path) {
  const auto native = NativePath(path);
  return !path.empty() && native && ::unlink(native->c_str()) == 0;
}

int CreateFolder(std::string_view path) {
  // mkdir("") fails with ENOENT, as the system would for any missing name.
  const auto native = NativePath(path);
  if (!native) return EINVAL;
  if (::mkdir(native->c_str(), 0755) == 0) return 0;
  return errno;
}

}  // namespace tsr::platform
