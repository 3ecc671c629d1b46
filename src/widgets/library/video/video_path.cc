/*
 * Turns a script's video name into a ".wmv" path, or refuses it. RefusalOf runs its tests in order
 * and gives the first failure's text, or null to accept; DeriveVideoPath then swaps the extension
 * and measures the result again.
 */
#include "widgets/library/video/video_path.h"

#include <algorithm>
#include <cctype>

namespace tsr {
namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// An engine root such as "$profile:" names a place of the engine's own file system.
bool IsEngineRoot(std::string_view name, size_t colon) {
  // At least one character must stand between "$" and the colon: "$a:" passes, while "$:" and "C:"
  // do not.
  if (colon < 2 || name[0] != '$') return false;
  return std::all_of(
      name.begin() + 1, name.begin() + static_cast<std::ptrdiff_t>(colon),
      [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

bool HasParentComponent(std::string_view name) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

const char* RefusalOf(std::string_view name) {
  if (name.empty()) return "empty name";
  if (name.size() > kMaxVideoNameLength) return "name too long";
  // LoadVideo opens the path as a C string, which would end at a NUL and name another file than
  // the one checked.
  if (name.find('\0') != std::string_view::npos) return "NUL in the name";
  if (IsSeparator(name[0])) return "absolute name";
  const size_t colon = name.find(':');
  if (colon != std::string_view::npos && !IsEngineRoot(name, colon)) return "scheme or drive";
  if (colon != std::string_view::npos && name.find(':', colon + 1) != std::string_view::npos) {
    return "scheme or drive";
  }
  if (HasParentComponent(name)) return "parent folder";
  return nullptr;
}

}  // namespace

bool DeriveVideoPath(std::string_view name, std::string& path, const char** reason) {
  // Cleared before `name` is read, so `name` must not view `path`'s own storage.
  path.clear();
  const char* refusal = RefusalOf(name);
  if (reason != nullptr) *reason = refusal;
  if (refusal != nullptr) return false;
  size_t file_start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsSeparator(name[i]) || name[i] == ':') file_start = i + 1;
  }
  // A dot before file_start belongs to a folder: "clips.d/intro" becomes "clips.d/intro.wmv".
  const size_t dot = name.rfind('.');
  path.assign(
      name.substr(0, dot != std::string_view::npos && dot >= file_start ? dot : name.size()));
  path += ".wmv";
  // The extension can lengthen the name: 252 characters without a dot become 256.
  if (path.size() > kMaxVideoNameLength) {
    path.clear();
    if (reason != nullptr) *reason = "name too long";
    return false;
  }
  return true;
}

}  // namespace tsr
