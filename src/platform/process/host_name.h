#pragma once
// The computer's name as the system reports it.

#include <cstddef>

namespace tsr::platform {

// Writes the host name (gethostname) and its NUL into `buffer`. False when the
// system cannot tell it or it does not fit in `capacity` bytes; the buffer then
// holds an empty text when capacity allows.
bool GetHostName(char* buffer, size_t capacity);

}  // namespace tsr::platform
