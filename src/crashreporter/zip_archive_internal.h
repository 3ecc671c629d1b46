#pragma once
// The format limits of BuildZipArchive, lowered by tests to reach them with small inputs.

#include <atomic>
#include <cstdint>

#include "crashreporter/file_group.h"
#include "system/memory/memory_buffer.h"

namespace tsr::zip_internal {

struct ZipLimits {
  // The largest archive whose every offset and size fits the 32-bit fields.
  uint64_t max_archive_size = 0xFFFFFFFFu;
  // The end record counts entries in 16 bits.
  uint32_t max_entries = 0xFFFFu;
};

MemoryBuffer BuildZipArchive(FileGroup group, const ZipLimits& limits,
                             const std::atomic<bool>* cancel = nullptr);

}  // namespace tsr::zip_internal
