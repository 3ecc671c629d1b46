/*
 * Turns the platform's memory readings into two sets of figures: totals taken once and kept for
 * the life of the process, and current figures read afresh on each call. The first query of the
 * totals also sets a flag that GetMemoryUsage checks. Until then the process's own two figures
 * stay 0.
 */
#include "system/info/memory_info.h"

#include <atomic>

#include "platform/process/memory_status.h"

namespace tsr {
namespace {

// Set by the first GetSystemMemoryInfo when the process's own figures can be read.
std::atomic<bool> g_process_query_found{false};

SystemMemoryInfo QuerySystemMemory() {
  const platform::SystemMemoryStatus status = platform::ReadSystemMemoryStatus();
  SystemMemoryInfo info{};
  info.total_physical = status.total_physical;
  info.total_virtual = platform::AddressSpaceSize();
  info.total_page_file = status.total_physical + status.total_swap;
  info.page_size = platform::PageSize();
  // Keeps the division from a zero total and the unsigned subtraction from wrapping; the load
  // stays 0 otherwise. With 16000 in total and 4000 available it is 12000 * 100 / 16000 = 75.
  if (status.total_physical != 0 && status.available_physical <= status.total_physical) {
    info.memory_load = static_cast<uint32_t>((status.total_physical - status.available_physical) *
                                             100 / status.total_physical);
  }
  g_process_query_found.store(platform::ProcessMemoryStatusAvailable(), std::memory_order_release);
  return info;
}

}  // namespace

const SystemMemoryInfo& GetSystemMemoryInfo() {
  // The static's initialization runs once, even when several threads make the first call together.
  static const SystemMemoryInfo info = QuerySystemMemory();
  return info;
}

void GetMemoryUsage(MemoryUsage* usage) {
  *usage = MemoryUsage{};
  const platform::SystemMemoryStatus system = platform::ReadSystemMemoryStatus();
  usage->available_physical = system.available_physical;
  usage->available_page_file = system.available_physical + system.free_swap;

  const platform::ProcessMemoryStatus process = platform::ReadProcessMemoryStatus();
  const uint64_t address_space = platform::AddressSpaceSize();
  usage->available_virtual = process.mapped < address_space ? address_space - process.mapped : 0;
  if (!g_process_query_found.load(std::memory_order_acquire)) return;
  usage->working_set = process.resident;
  // Private writable memory: what the system has committed to the process.
  usage->page_file_usage = process.data + process.stack;
}

}  // namespace tsr
