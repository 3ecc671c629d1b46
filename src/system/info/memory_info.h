#pragma once
// The system's memory totals and the current memory figures, as the engine heap's
// out-of-memory report reads them.

#include <cstdint>

namespace tsr {

// The system's memory totals, filled once per process.
struct SystemMemoryInfo {
  uint64_t total_physical;
  uint64_t total_virtual;
  uint64_t total_page_file;
  uint32_t page_size;
  uint32_t memory_load;  // percent of physical memory in use
};

// The current memory figures. The process's own two are 0 until the process
// query has been found by a GetSystemMemoryInfo call.
struct MemoryUsage {
  uint64_t available_physical;
  uint64_t available_virtual;
  uint64_t available_page_file;
  uint64_t working_set;
  uint64_t page_file_usage;
};

const SystemMemoryInfo& GetSystemMemoryInfo();
void GetMemoryUsage(MemoryUsage* usage);

}  // namespace tsr
