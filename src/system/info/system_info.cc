#include "system/info/system_info.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/host_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

// The user address space of a 64-bit process when no limit is set.
constexpr uint64_t kUserAddressSpace = uint64_t{1} << 47;

// Reads a small /proc file into `buffer` without touching the heap: the
// out-of-memory report asks for these figures.
std::string_view ReadProcFile(const char* path, char* buffer, size_t capacity) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  size_t length = 0;
  while (length < capacity) {
    ssize_t n = read(fd, buffer + length, capacity - length);
    if (n <= 0) break;
    length += static_cast<size_t>(n);
  }
  close(fd);
  return std::string_view(buffer, length);
}

// The value of a "Key:   1234 kB" line, in bytes; 0 when the key is missing.
uint64_t FindKilobytes(std::string_view text, std::string_view key) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':') {
      uint64_t value = 0;
      for (char c : line.substr(key.size() + 1)) {
        if (c >= '0' && c <= '9') value = value * 10 + static_cast<uint64_t>(c - '0');
      }
      return value * 1024;
    }
    at = end + 1;
  }
  return 0;
}

uint64_t TotalVirtual() {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < kUserAddressSpace) {
    return limit.rlim_cur;
  }
  return kUserAddressSpace;
}

constexpr size_t kProcBufferSize = 16384;

// Set by the first GetSystemMemoryInfo when the process's own figures can be read.
std::atomic<bool> g_process_query_found{false};

SystemMemoryInfo QuerySystemMemory() {
  char buffer[kProcBufferSize];
  std::string_view meminfo = ReadProcFile("/proc/meminfo", buffer, sizeof buffer);
  SystemMemoryInfo info{};
  info.total_physical = FindKilobytes(meminfo, "MemTotal");
  info.total_virtual = TotalVirtual();
  info.total_page_file = info.total_physical + FindKilobytes(meminfo, "SwapTotal");
  long page_size = sysconf(_SC_PAGESIZE);
  info.page_size = page_size > 0 ? static_cast<uint32_t>(page_size) : 4096;
  uint64_t available = FindKilobytes(meminfo, "MemAvailable");
  if (info.total_physical != 0 && available <= info.total_physical) {
    info.memory_load =
        static_cast<uint32_t>((info.total_physical - available) * 100 / info.total_physical);
  }
  g_process_query_found.store(access("/proc/self/status", R_OK) == 0, std::memory_order_release);
  return info;
}

}  // namespace

const SystemMemoryInfo& GetSystemMemoryInfo() {
  static const SystemMemoryInfo info = QuerySystemMemory();
  return info;
}

void GetMemoryUsage(MemoryUsage* usage) {
  *usage = MemoryUsage{};
  char buffer[kProcBufferSize];
  std::string_view meminfo = ReadProcFile("/proc/meminfo", buffer, sizeof buffer);
  usage->available_physical = FindKilobytes(meminfo, "MemAvailable");
  usage->available_page_file = usage->available_physical + FindKilobytes(meminfo, "SwapFree");

  std::string_view status = ReadProcFile("/proc/self/status", buffer, sizeof buffer);
  uint64_t address_space = TotalVirtual();
  uint64_t mapped = FindKilobytes(status, "VmSize");
  usage->available_virtual = mapped < address_space ? address_space - mapped : 0;
  if (!g_process_query_found.load(std::memory_order_acquire)) return;
  usage->working_set = FindKilobytes(status, "VmRSS");
  // Private writable memory: what the system has committed to the process.
  usage->page_file_usage = FindKilobytes(status, "VmData") + FindKilobytes(status, "VmStk");
}

namespace system_info_internal {

void AssignComputerName(const char* name, FixedString32& out) {
  // The name is read into 32 bytes with room for 30 characters; a longer one
  // is cut to 28 and marked with "...".
  constexpr uint32_t kLongestWhole = 30;
  constexpr uint32_t kCutLength = 28;
  out = "Unknown";
  if (name == nullptr || name[0] == '\0') return;
  uint32_t length = static_cast<uint32_t>(strnlen(name, kLongestWhole + 1));
  if (length <= kLongestWhole) {
    out = name;
    return;
  }
  out.Assign(name, kCutLength);
  out.Append("...");
}

}  // namespace system_info_internal

void GetComputerNameString(FixedString32& out) {
  char name[HOST_NAME_MAX + 1];
  bool read = platform::GetHostName(name, sizeof name);
  system_info_internal::AssignComputerName(read ? name : nullptr, out);
}

namespace {

// Without a display the clipboard is a text of this process.
struct LocalClipboard {
  std::mutex lock;
  bool has_text = false;
  DynStringBase text;
};

LocalClipboard& GetLocalClipboard() {
  static LocalClipboard clipboard;
  return clipboard;
}

}  // namespace

int32_t SetClipboardText(const char* text) {
  LocalClipboard& clipboard = GetLocalClipboard();
  std::lock_guard<std::mutex> guard(clipboard.lock);
  clipboard.has_text = clipboard.text.Assign(text ? text : "");
  return clipboard.has_text ? 1 : 0;
}

const char* GetClipboardText() {
  static DynStringBase result;
  LocalClipboard& clipboard = GetLocalClipboard();
  std::lock_guard<std::mutex> guard(clipboard.lock);
  if (clipboard.has_text && uint64_t{clipboard.text.Length()} + 1 < kClipboardBlockLimit &&
      result.Assign(clipboard.text.view())) {
    return result.c_str();
  }
  result.Release();
  return "";
}

}  // namespace tsr
