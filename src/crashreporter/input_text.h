#pragma once
// Finding and reading the event description the crashed program hands over:
// the file named after "--input", or standard input for "--input @stdin".

#include "system/strings/dyn_string.h"

namespace tsr {

// Appends the whole input to `text`, bytes unchanged. Returns 0 on success
// (also when a read fails part way: what was read is kept) and 1 when the input
// cannot be opened, which includes a missing "--input" and a directory.
int ReadInputText(DynStringBase& text);

}  // namespace tsr
