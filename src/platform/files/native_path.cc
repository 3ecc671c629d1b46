/*
 * Copies the path and swaps its separators in the copy; an empty path gives an empty string, not
 * nullopt.
 */
#include "platform/files/native_path.h"

#include <algorithm>

namespace tsr::platform {

std::optional<std::string> NativePath(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  std::string native(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

}  // namespace tsr::platform
