#pragma once
// Whether a path exists and making folders, with Windows-style paths accepted: a backslash
// in a path is a separator.

#include <string>
#include <string_view>

namespace tsr::platform {

// True when `path` names anything stat() can see: a file, a folder or another kind of node.
bool PathExists(std::string_view path);

// True when both paths exist and name one node (the same file reached through links counts).
bool IsSameFile(std::string_view a, std::string_view b);

// Removes a file (never a folder). False when it cannot be removed or is not there.
bool RemoveFile(std::string_view path);

// Creates one folder (mode 0755, parents are not made). Returns 0, or the errno (EEXIST
// when something of that name is already there).
int CreateFolder(std::string_view path);

}  // namespace tsr::platform
