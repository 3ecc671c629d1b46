#pragma once
// Packs a group of named byte blocks into one ZIP archive in memory: every entry raw-deflated
// with zlib, a fixed modification time, no ZIP64 records, data descriptors, extra fields or
// comments. Entries without bytes are left out; a group with none gives the 22-byte archive
// that holds only the end record.

#include <atomic>

#include "crashreporter/file_group.h"
#include "system/memory/memory_buffer.h"

namespace tsr {

// Frees the group's blobs when done. The archive is the returned buffer's bytes up to its
// size. Sizes and offsets in the format are 32-bit and entry counts 16-bit: an entry that
// would carry the archive to 4 GiB, or past 65535 entries, is left out, as one that fails to
// deflate is, so the archive always reads back whole.
MemoryBuffer BuildZipArchive(FileGroup group);

// The same, stoppable from another thread: `cancel` (may be null) is read between entries and
// between pieces of one entry's deflate work. Once it is set the packing stops, frees the
// group and returns an empty buffer, which is no archive and is to be dropped.
MemoryBuffer BuildZipArchive(FileGroup group, const std::atomic<bool>* cancel);

}  // namespace tsr
