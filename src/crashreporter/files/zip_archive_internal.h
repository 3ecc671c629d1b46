#pragma once
// The format limits and the block size of BuildZipArchive, lowered by tests to reach them with
// small inputs.

#include <cstdint>

#include "crashreporter/files/file_group.h"
#include "crashreporter/files/zip_archive.h"
#include "system/memory/memory_buffer.h"

namespace tsr::zip_internal {

// What one thread deflates of a large entry. Smaller blocks spread work more evenly but cost
// size (each block restarts its Huffman tables and ends on a byte boundary) and hand-offs.
inline constexpr uint32_t kDefaultBlockSize = 256 * 1024;

struct ZipLimits {
  // The largest archive whose every offset and size fits the 32-bit fields.
  uint64_t max_archive_size = 0xFFFFFFFFu;
  // The end record counts entries in 16 bits.
  uint32_t max_entries = 0xFFFFu;
  // Entries of at least two blocks are cut into blocks when more than one thread packs.
  uint32_t block_size = kDefaultBlockSize;
};

MemoryBuffer BuildZipArchive(FileGroup group, const ZipLimits& limits,
                             const ZipArchiveOptions& options = {});

}  // namespace tsr::zip_internal
