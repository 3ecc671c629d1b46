#pragma once
// The files of a crash report held in memory: each a named byte block (FileBlob), gathered
// into groups (FileGroup) that the ZIP writer packs into one archive each.

#include <cstdint>

#include "system/strings/dyn_string.h"
#include "system/containers/generic_array.h"
#include "system/memory/memory_buffer.h"

namespace tsr {

struct FileBlob {
  // The entry's name inside the archive; it may hold folders.
  DynStringBase name;
  // The file's bytes. A copied blob shares the name and copies the bytes.
  ByteBuffer bytes;
};

struct FileGroup {
  // The sum of the blob sizes.
  uint32_t total_size = 0;
  // In the order the blobs were added.
  GenericArray<FileBlob> blobs;
};

}  // namespace tsr
