#pragma once
// The one rule that decides which files script code may touch. Scripts may use the writable
// roots "$profile:", "$saves:" and "$logs:" in any mode and read the game's data files of the
// listed kinds; absolute paths, paths with ".." and roots followed by an absolute place
// ("$profile:/etc") never pass. Anything refused goes to the main VM's debugger hook, which may
// grant single operations; without one it is refused.

#include <cstdint>

namespace tsr {

// The FileMode value of plain reading; only this exact value counts as read mode.
inline constexpr int32_t kScriptFileModeRead = 1;

// True when the path is absolute in the engine's sense: first character '.', '/' or '\', or a
// first ':' followed by '/' or '\'. A path starting with '$' (a named root) never is.
bool IsAbsoluteScriptPath(const char* path);

// True when a script may use the path in the mode; `operation` names the calling native
// ("FileIO.OpenFile") for the debugger hook.
bool CheckScriptFilePath(const char* path, int32_t mode, const char* operation);

}  // namespace tsr
