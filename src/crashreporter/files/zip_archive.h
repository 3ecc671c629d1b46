#pragma once
// Packs a group of named blobs into one ZIP archive in memory: every entry raw-deflated with
// zlib, a fixed modification time, no ZIP64 records, data descriptors, extra fields or comments.
// A blob on disk is read piece by piece while it is deflated, so only the archive is held whole.
// Entries without bytes are left out; a group with none gives the 22-byte archive that holds
// only the end record.

#include <atomic>
#include <cstdint>

#include "crashreporter/files/file_group.h"
#include "system/memory/memory_buffer.h"

namespace tsr {

struct ZipArchiveOptions {
  // Threads that deflate, the calling one included; 0 takes one per processor. With more than
  // one, entries are deflated side by side and a large entry is cut into blocks deflated side
  // by side; with one, everything is deflated on the calling thread as a single stream each.
  uint32_t thread_count = 0;
  // When set (from another thread) the packing stops at the next piece of work, frees the group
  // and returns an empty buffer, which is no archive and is to be dropped. May be null.
  const std::atomic<bool>* cancel = nullptr;
};

// Frees the group's blobs when done. The archive is the returned buffer's bytes up to its
// size. Sizes and offsets in the format are 32-bit and entry counts 16-bit: an entry that
// would carry the archive to 4 GiB, or past 65535 entries, is left out, as one that fails to
// deflate is, and so is a file on disk that is gone, or shorter than when it was collected (one
// that grew is packed with its collected size), so the archive always reads back whole. Every
// file left out is named in the reporter's log.
MemoryBuffer BuildZipArchive(FileGroup group, const ZipArchiveOptions& options = {});

}  // namespace tsr
