#pragma once
// Splitting a path at its extension.

#include "system/strings/dyn_string.h"

namespace tsr {

// Returns the text after the last '.' and cuts the path to the text before
// it; without a dot, returns an empty string and leaves the path. The search
// does not stop at path separators, so a dot in a folder name counts.
DynStringBase CutFileExtension(DynStringBase& path);

}  // namespace tsr
