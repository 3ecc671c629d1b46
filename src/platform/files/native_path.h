#pragma once
// Paths reach the platform layer in Windows form as often as not: a backslash is a separator
// there, so it is one here too.

#include <optional>
#include <string>
#include <string_view>

namespace tsr::platform {

// `path` with every '\\' turned into '/', ready for the system. Empty for a path that holds a
// NUL: the system would stop reading there and reach the file the text before it names.
std::optional<std::string> NativePath(std::string_view path);

}  // namespace tsr::platform
