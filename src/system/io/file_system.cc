#include "system/io/file_system.h"

#include <atomic>

namespace tsr {
namespace {

// Installed once by the host, then read by any thread that opens a file.
std::atomic<FileSystem*> g_file_system{nullptr};

}  // namespace

FileSystem* GetFileSystem() {
  return g_file_system.load(std::memory_order_acquire);
}

bool HasFileSystem() {
  return GetFileSystem() != nullptr;
}

FileSystem* SetFileSystem(FileSystem* file_system) {
  return g_file_system.exchange(file_system, std::memory_order_acq_rel);
}

}  // namespace tsr
