#pragma once
// One buffer between a file object and code that reads or writes it in many small pieces. Reads
// take their bytes from the buffer and refill it from the file; writes gather in it and reach the
// file when the next piece would not fit or on Flush, a piece as large as the buffer going
// straight through. The paths that stay inside the buffer are inline, so that a 4-byte value
// costs no call.
//
// Reading is bounded by the bytes from the file's position to its size when the file was set:
// a read asking for more fails and takes nothing. A read that fails because the file ended
// before its size said leaves no bytes to read. A read delivers its bytes whole or not at all.
//
// Writing stops for good at the first short write of the file: nothing written after it counts.
// A file that is not writable takes writes and drops them.

#include <cstdint>
#include <cstring>
#include <memory>

#include "system/io/file_system.h"

namespace tsr {

class BufferedFile {
 public:
  static constexpr uint32_t kCapacity = 64 * 1024;

  // A new file (or none, which frees the buffer): the buffer empties, nothing is flushed.
  void Reset(FileSystemFile* file, bool writable);

  // Unread bytes, buffered ones included.
  uint64_t BytesLeft() const { return bytes_left_; }

  bool Read(void* destination, uint32_t count) {
    if (count <= Buffered()) [[likely]] {
      std::memcpy(destination, next_, count);
      Consume(count);
      return true;
    }
    return ReadSlow(destination, count);
  }
  // `count` (at most kCapacity) bytes in the buffer, consumed; null when they cannot be read. The
  // bytes stay valid until the next operation.
  const char* ReadSpan(uint32_t count) {
    if (count <= Buffered()) [[likely]] {
      const char* span = next_;
      Consume(count);
      return span;
    }
    return ReadSpanSlow(count);
  }
  // `count` elements of `kWidth` bytes each, handed to `take(bytes, elements)` in runs as the
  // buffer holds them. False when the file cannot deliver them all: the elements before the
  // first missing one were handed on.
  template <uint32_t kWidth, class Take>
  bool ReadRun(uint32_t count, Take&& take) {
    static_assert(kWidth > 0 && kWidth <= kCapacity);
    while (count > 0) {
      uint32_t elements = Buffered() / kWidth;
      if (elements == 0) {
        if (!Fill(kWidth)) return false;
        elements = Buffered() / kWidth;
      }
      if (elements > count) elements = count;
      take(next_, elements);
      Consume(elements * kWidth);
      count -= elements;
    }
    return true;
  }

  bool Write(const void* source, uint32_t count) {
    if (write_ready_ && count < kCapacity - fill_) [[likely]] {
      std::memcpy(buffer_.get() + fill_, source, count);
      fill_ += count;
      return true;
    }
    return WriteSlow(source, count);
  }
  // `count` elements of `width` bytes each, as that many Writes of one element would write them.
  bool WriteRun(const void* source, uint32_t count, uint32_t width);
  // Hands the buffered bytes to the file. False when a write fell short, now or before.
  bool Flush();

 private:
  uint32_t Buffered() const { return static_cast<uint32_t>(end_ - next_); }
  void Consume(uint32_t count) {
    next_ += count;
    bytes_left_ -= count;
  }
  // Makes at least `count` bytes buffered, keeping those that are; false when the file cannot.
  bool Fill(uint32_t count);
  bool ReadSlow(void* destination, uint32_t count);
  const char* ReadSpanSlow(uint32_t count);
  bool WriteSlow(const void* source, uint32_t count);
  bool CanWriteNow() const { return file_ != nullptr && !write_failed_; }
  void UpdateWriteReady() { write_ready_ = CanWriteNow() && writable_; }

  std::unique_ptr<char[]> buffer_;
  FileSystemFile* file_ = nullptr;
  // Reading: the unread buffered bytes.
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  uint64_t bytes_left_ = 0;
  // Writing: the bytes gathered.
  uint32_t fill_ = 0;
  bool writable_ = false;
  bool write_failed_ = false;
  bool write_ready_ = false;  // writes may gather in the buffer
};

}  // namespace tsr
