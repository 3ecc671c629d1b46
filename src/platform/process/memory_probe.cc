#include "platform/process/memory_probe.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace tsr::platform {

// The kernel reads the source on our behalf (process_vm_readv on the own process) and reports a
// hole as an error instead of a fault. A partial read means the range runs into a hole.
bool ReadMemoryChecked(void* destination, const void* source, size_t bytes) {
  if (bytes == 0) return true;
  if (source == nullptr || destination == nullptr) return false;
  iovec local{destination, bytes};
  iovec remote{const_cast<void*>(source), bytes};
  const ssize_t copied = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  return copied >= 0 && static_cast<size_t>(copied) == bytes;
}

bool IsReadableMemory(const void* address, size_t bytes) {
  if (bytes == 0) return true;
  if (address == nullptr) return false;
  // Large ranges go through a small scratch in pieces; the stack stays small.
  char scratch[512];
  const auto* cursor = static_cast<const char*>(address);
  while (bytes > 0) {
    const size_t piece = std::min(bytes, sizeof(scratch));
    if (!ReadMemoryChecked(scratch, cursor, piece)) return false;
    cursor += piece;
    bytes -= piece;
  }
  return true;
}

}  // namespace tsr::platform
