#include "script/files/script_file_policy.h"

#include <cstring>

#include "script/context/script_context.h"

namespace tsr {
namespace {

constexpr const char* kWritableRoots[] = {"$profile:", "$saves:", "$logs:"};
constexpr const char* kReadableExtensions[] = {
    ".conf", ".gamemat", ".physmat", ".vhcsurf", ".imageset", ".layout", ".styles",
    ".tmat", ".c",       ".et",      ".ct",      ".st",       ".ptc"};

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// What follows the root when the path begins with a writable one; null otherwise.
const char* AfterWritableRoot(const char* path) {
  for (const char* root : kWritableRoots) {
    const size_t length = std::strlen(root);
    if (std::strncmp(path, root, length) == 0) return path + length;
  }
  return nullptr;
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A root's rest names a place inside the root. One that starts at a separator, names a drive
// ("C:") or has a colon before a separator is an absolute place of its own: a file system that
// did not check it again would reach outside the root.
bool NamesAbsolutePlace(const char* rest) {
  if (IsSeparator(rest[0])) return true;
  if (IsDriveLetter(rest[0]) && rest[1] == ':') return true;
  const char* colon = std::strchr(rest, ':');
  return colon != nullptr && IsSeparator(colon[1]);
}

// Only the last dot of the whole path is tried, so "a.conf.bak" is no ".conf" file.
bool HasReadableExtension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return false;
  for (const char* extension : kReadableExtensions) {
    if (std::strcmp(dot, extension) == 0) return true;
  }
  return false;
}

bool Refuse(const char* operation) {
  ScriptContext* vm = MainScriptVM.Get();
  return vm != nullptr && vm->NotifyDebugHook(operation);
}

}  // namespace

bool IsAbsoluteScriptPath(const char* path) {
  if (path == nullptr || path[0] == '\0' || path[0] == '$') return false;
  if (path[0] == '.' || IsSeparator(path[0])) return true;
  if (std::strlen(path) < 3) return false;
  const char* colon = std::strchr(path, ':');
  return colon != nullptr && IsSeparator(colon[1]);
}

bool CheckScriptFilePath(const char* path, int32_t mode, const char* operation) {
  if (path != nullptr) {
    if (IsAbsoluteScriptPath(path) || std::strstr(path, "..") != nullptr) {
      return Refuse(operation);
    }
    if (const char* rest = AfterWritableRoot(path)) {
      return NamesAbsolutePlace(rest) ? Refuse(operation) : true;
    }
    if (mode == kScriptFileModeRead && path[0] != '\0' && HasReadableExtension(path)) return true;
  }
  return Refuse(operation);
}

}  // namespace tsr
