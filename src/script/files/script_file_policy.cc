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

bool StartsWithWritableRoot(const char* path) {
  for (const char* root : kWritableRoots) {
    if (std::strncmp(path, root, std::strlen(root)) == 0) return true;
  }
  return false;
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
    if (StartsWithWritableRoot(path)) return true;
    if (mode == kScriptFileModeRead && path[0] != '\0' && HasReadableExtension(path)) return true;
  }
  return Refuse(operation);
}

}  // namespace tsr
