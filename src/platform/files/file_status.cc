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
