#pragma once
// The machine's memory and the process's use of it: /proc/meminfo, /proc/self/status and the
// address-space limit. The reads take no heap memory, because the out-of-memory report asks
// for these figures.

#include <cstdint>

namespace tsr::platform {

// System-wide figures in bytes; 0 for a figure the system does not report.
struct SystemMemoryStatus {
  uint64_t total_physical;      // MemTotal
  uint64_t available_physical;  // MemAvailable
  uint64_t total_swap;          // SwapTotal
  uint64_t free_swap;           // SwapFree
};
SystemMemoryStatus ReadSystemMemoryStatus();

// The process's own figures in bytes; all 0 when they cannot be read.
struct ProcessMemoryStatus {
  uint64_t mapped;         // VmSize: the address space in use
  uint64_t resident;       // VmRSS
  uint64_t peak_resident;  // VmHWM
  uint64_t data;           // VmData: private writable memory
  uint64_t stack;          // VmStk
};
ProcessMemoryStatus ReadProcessMemoryStatus();

// Whether the process's own figures can be read at all.
bool ProcessMemoryStatusAvailable();

// The address space the process may map: its RLIMIT_AS when one below the 64-bit user space
// (2^47 bytes) is set, else that user space.
uint64_t AddressSpaceSize();

// The size of a memory page (4096 when the system does not tell).
uint32_t PageSize();

namespace memory_status_internal {

// The value of a "Key:   1234 kB" line of `text` in bytes; 0 when the key is missing.
uint64_t FindKilobytes(const char* text, uint32_t length, const char* key);

}  // namespace memory_status_internal

}  // namespace tsr::platform
