#pragma once
// Folder and existence checks on native paths (a backslash is a separator).

#include "system/strings/string_view.h"

namespace tsr {

// Creates one folder. Returns 0, or the system's error number (EEXIST when the name is taken).
int MakeDirectory(StringView path);

// True for a file or a folder; false for an empty path and any failure to look.
bool FileExists(StringView path);

}  // namespace tsr
