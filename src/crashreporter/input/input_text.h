#pragma once
// Finding and reading the event description the crashed program hands over:
// the file named after "--input", or standard input for "--input @stdin".

#include <cstdint>

#include "system/strings/dyn_string.h"

namespace tsr {

// Far above any real event description; an input that runs past it is not one
// (a device such as /dev/zero, or a pipe that never ends) and is not read on.
inline constexpr uint64_t kMaxInputTextSize = uint64_t{256} << 20;

// Appends the whole input to `text`, bytes unchanged. Returns 0 on success
// (also when a read fails part way: what was read is kept) and 1 when the input
// cannot be opened, which includes a missing "--input" and a directory, or when
// it holds more than `max_size` bytes; the latter is also said on standard error.
int ReadInputText(DynStringBase& text, uint64_t max_size = kMaxInputTextSize);

}  // namespace tsr
