#pragma once
// The file a video widget plays: its name with the extension replaced by "wmv", taken only as a
// name inside the engine's file system. Names that could reach anything else are refused.
//
//   std::string path;
//   if (DeriveVideoPath("videos/intro", path)) ...  // "videos/intro.wmv"

#include <cstddef>
#include <string>
#include <string_view>

namespace tsr {

inline constexpr size_t kMaxVideoNameLength = 255;

// False, with the reason in `path`'s place left empty and `reason` set, for an empty name, a
// name longer than kMaxVideoNameLength, one holding a NUL, an absolute name ("/x", "\x"), a
// drive letter or any other "scheme:" prefix (engine roots "$name:" excepted), or a ".."
// component. Otherwise `path` is the name with everything after the last dot of its file name
// replaced by "wmv" ("wmv" appended after a dot when the file name has none).
bool DeriveVideoPath(std::string_view name, std::string& path, const char** reason = nullptr);

}  // namespace tsr
