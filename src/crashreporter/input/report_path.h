#pragma once
// Path text rules the crash reporter shares: which characters separate path
// parts, where the settings files live, and whether a name given by the game
// stays inside the folder it is joined to.

#include <cstdint>
#include <string>

#include "system/strings/string_view.h"

namespace tsr {

// The profile's settings folder; the settings names are joined to it.
inline constexpr StringView kSettingsFolder = ".save/settings/";

// '/' and '\\', both separators as the game writes its paths.
constexpr bool IsSlash(char c) {
  return c == '/' || c == '\\';
}

// A slash or ':', which ends a drive name.
constexpr bool IsPathSeparator(char c) {
  return IsSlash(c) || c == ':';
}

// Index of the last `c` in `text`, or StringView::kNotFound.
uint32_t FindLastChar(StringView text, char c);

// A name as it will be read inside its folder, with "." and empty parts dropped
// and each ".." taking back the part before it; the parts joined with '/'. False
// when a ".." climbs above the folder: such a name reaches files outside it.
bool ResolveInsideFolder(StringView name, std::string* resolved);

// True when the name needs no resolving: no leading slash, no empty, "." or
// ".." part. Such a name is read and packed as given.
bool IsPlainRelativeName(StringView name);

}  // namespace tsr
