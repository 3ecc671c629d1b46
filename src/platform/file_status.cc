#include "platform/file_status.h"

#include <errno.h>
#include <sys/stat.h>

namespace tsr::platform {

std::string ToSystemPath(std::string_view path) {
  std::string system_path(path);
  for (char& c : system_path) {
    if (c == '\\') c = '/';
  }
  return system_path;
}

bool PathExists(std::string_view path) {
  if (path.empty()) return false;
  struct stat info {};
  return ::stat(ToSystemPath(path).c_str(), &info) == 0;
}

int CreateFolder(std::string_view path) {
  // mkdir("") fails with ENOENT, as the system would for any missing name.
  if (::mkdir(ToSystemPath(path).c_str(), 0755) == 0) return 0;
  return errno;
}

}  // namespace tsr::platform
