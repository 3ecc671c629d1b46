/*
 * Turns the text of two /proc files and two system calls into byte figures. Each status reader
 * loads its file once into a stack buffer and then searches that same snapshot for every figure,
 * so the figures of one call come from one read pass. A file that cannot be opened gives length 0,
 * which makes every search answer 0.
 */
#include "platform/process/memory_status.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

namespace tsr::platform {
namespace {

// The user address space of a 64-bit process when no limit is set.
constexpr uint64_t kUserAddressSpace = uint64_t{1} << 47;

constexpr uint32_t kProcBufferSize = 16384;

// Reads a small /proc file into `buffer` (on the stack: no heap); its length, 0 when it cannot
// be read.
uint32_t ReadProcFile(const char* path, char* buffer, uint32_t capacity) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  uint32_t length = 0;
  // A read may return less than asked, so this repeats until the end of the file, an error or a
  // full buffer. Text past the capacity is dropped, and no terminating NUL is added, so users must
  // go by the returned length.
  while (length < capacity) {
    ssize_t n = read(fd, buffer + length, capacity - length);
    if (n <= 0) break;
    length += static_cast<uint32_t>(n);
  }
  close(fd);
  return length;
}

}  // namespace

namespace memory_status_internal {

uint64_t FindKilobytes(const char* text, uint32_t length, const char* key) {
  const size_t key_length = std::strlen(key);
  uint32_t at = 0;
  while (at < length) {
    const char* line = text + at;
    const char* newline = static_cast<const char*>(std::memchr(line, '\n', length - at));
    const uint32_t line_length =
        newline != nullptr ? static_cast<uint32_t>(newline - line) : length - at;
    // The length test comes first, so the comparison and the colon lookup stay inside the line.
    // The colon rejects a longer name that merely starts with the key: "Swap" does not match
    // "SwapTotal:".
    if (line_length > key_length && std::memcmp(line, key, key_length) == 0 &&
        line[key_length] == ':') {
      uint64_t value = 0;
      for (uint32_t i = static_cast<uint32_t>(key_length) + 1; i < line_length; ++i) {
        // Blanks and the unit are skipped because only digits count: "MemTotal:   1234 kB" builds
        // 1234, and the return gives 1234 * 1024 = 1263616.
        if (line[i] >= '0' && line[i] <= '9') value = value * 10 + (line[i] - '0');
      }
      return value * 1024;
    }
    // Steps over the newline too; after a last line without one, this lands one past the length
    // and ends the loop.
    at += line_length + 1;
  }
  return 0;
}

}  // namespace memory_status_internal

using memory_status_internal::FindKilobytes;

SystemMemoryStatus ReadSystemMemoryStatus() {
  char buffer[kProcBufferSize];
  const uint32_t length = ReadProcFile("/proc/meminfo", buffer, sizeof buffer);
  SystemMemoryStatus status{};
  status.total_physical = FindKilobytes(buffer, length, "MemTotal");
  status.available_physical = FindKilobytes(buffer, length, "MemAvailable");
  status.total_swap = FindKilobytes(buffer, length, "SwapTotal");
  status.free_swap = FindKilobytes(buffer, length, "SwapFree");
  return status;
}

ProcessMemoryStatus ReadProcessMemoryStatus() {
  char buffer[kProcBufferSize];
  const uint32_t length = ReadProcFile("/proc/self/status", buffer, sizeof buffer);
  ProcessMemoryStatus status{};
  status.mapped = FindKilobytes(buffer, length, "VmSize");
  status.resident = FindKilobytes(buffer, length, "VmRSS");
  status.peak_resident = FindKilobytes(buffer, length, "VmHWM");
  status.data = FindKilobytes(buffer, length, "VmData");
  status.stack = FindKilobytes(buffer, length, "VmStk");
  return status;
}

bool ProcessMemoryStatusAvailable() {
  return access("/proc/self/status", R_OK) == 0;
}

uint64_t AddressSpaceSize() {
  rlimit limit;
  // The soft limit is the one the kernel enforces, so it is what counts here, not the hard limit.
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < kUserAddressSpace) {
    return limit.rlim_cur;
  }
  return kUserAddressSpace;
}

uint32_t PageSize() {
  const long page_size = sysconf(_SC_PAGESIZE);
  return page_size > 0 ? static_cast<uint32_t>(page_size) : 4096;
}

}  // namespace tsr::platform
