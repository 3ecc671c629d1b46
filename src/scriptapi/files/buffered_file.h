#pragma once
// A file read through a block buffer. Script files are read in small pieces (a line, an int), and
// every piece of a plain disk file costs system calls for its position, size and read; this
// wrapper answers them from one 64 KiB block instead. Writes go straight to the file, after it is
// put back at the position the reader reached.

#include <cstdint>
#include <memory>

#include "system/io/file_system.h"

namespace tsr::API {

class BufferedFile final : public FileSystemFile {
 public:
  explicit BufferedFile(std::unique_ptr<FileSystemFile> file);

  uint32_t Read(void* destination, uint32_t count) override;
  uint32_t Write(const void* source, uint32_t count) override;
  uint32_t Position() override { return start_ + offset_; }
  uint32_t Size() override;
  bool Seek(uint32_t offset, uint32_t origin) override;

  // As FileSystemFile's, served from the block without reading past the line and seeking back.
  char* ReadLine(char* buffer, uint32_t max_count);
  bool IsEOF() { return Position() >= Size(); }

 private:
  static constexpr uint32_t kBlock = 64 * 1024;

  // Reads the next block when the reader is at the end of this one; false at the file's end.
  bool Refill();
  // Forgets the block; the file's own position stays where the reader is.
  void Drop();

  std::unique_ptr<FileSystemFile> file_;
  std::unique_ptr<char[]> block_;
  // The block holds the bytes [start_, start_ + length_) of the file; the reader is at
  // start_ + offset_. The file's own position is start_ + length_.
  uint32_t start_ = 0;
  uint32_t length_ = 0;
  uint32_t offset_ = 0;
  uint32_t size_ = 0;
  bool size_known_ = false;
};

}  // namespace tsr::API
