#pragma once
// Reading memory that may not be there: a debugger-style probe that answers instead of faulting,
// for code that formats pointers it cannot trust (a stale object in a crash text, say).

#include <cstddef>

namespace tsr::platform {

// Copies `bytes` bytes from `source` to `destination` when every one of them can be read; false
// (destination in an unspecified state) when any cannot. Never faults on `source`.
bool ReadMemoryChecked(void* destination, const void* source, size_t bytes);

// True when `bytes` bytes from `address` can be read by this process. The answer holds at the
// moment of the call only: memory that another thread unmaps afterwards is gone all the same.
bool IsReadableMemory(const void* address, size_t bytes);

}  // namespace tsr::platform
