#pragma once
// The files of a crash report: each a named blob (FileBlob), gathered into groups (FileGroup)
// that the ZIP writer packs into one archive each. A blob is either bytes made in memory or a
// file on disk that the writer reads while it packs, so a large dump is never held whole.

#include <cstdint>
#include <utility>

#include "system/containers/generic_array.h"
#include "system/memory/memory_buffer.h"
#include "system/strings/dyn_string.h"

namespace tsr {

struct FileBlob {
  FileBlob() = default;
  FileBlob(DynStringBase entry_name, ByteBuffer entry_bytes)
      : name(std::move(entry_name)), bytes(std::move(entry_bytes)) {}

  // A file to be read when it is packed, `size` bytes long when it was looked at.
  static FileBlob OnDisk(DynStringBase entry_name, DynStringBase file_path, uint32_t size) {
    FileBlob blob(std::move(entry_name), ByteBuffer());
    blob.path = std::move(file_path);
    blob.file_size = size;
    return blob;
  }

  bool IsOnDisk() const { return path.Length() != 0; }
  // The bytes the entry holds: the file's size when it was collected, for a file.
  uint32_t Size() const { return IsOnDisk() ? file_size : bytes.Size(); }

  // The entry's name inside the archive; it may hold folders.
  DynStringBase name;
  // The bytes of a blob made in memory. A copied blob shares the name and copies the bytes.
  ByteBuffer bytes;
  // A file on disk: its path (empty for a blob in memory) and its size when collected.
  DynStringBase path;
  uint32_t file_size = 0;
};

struct FileGroup {
  // The sum of the blob sizes.
  uint32_t total_size = 0;
  // In the order the blobs were added.
  GenericArray<FileBlob> blobs;
};

}  // namespace tsr
