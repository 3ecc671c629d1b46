/*
 * Maps and unmaps anonymous private memory directly; the size is not recorded, so the caller must
 * pass the same byte count when releasing.
 */
#include "platform/process/address_range.h"

#include <sys/mman.h>

namespace tsr::platform {

void* ReserveAddressRange(size_t bytes) {
  void* range = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return range == MAP_FAILED ? nullptr : range;
}

void ReleaseAddressRange(void* range, size_t bytes) {
  if (range != nullptr) munmap(range, bytes);
}

}  // namespace tsr::platform
