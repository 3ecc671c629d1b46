#pragma once
// The engine's byte streams: CInputStream and COutputStream over a common CStream, with the
// memory-backed kinds here and the file-backed kinds in file_stream.h.
//
// Positions and counts are 64-bit. A stream without a target is closed: IsOpen() answers
// false and every other operation does nothing and answers 0.

#include <cstdint>

#include "system/core/disable_copy.h"
#include "system/memory/memory_buffer.h"

namespace tsr {

class CStream : public CDisableCopy {
 public:
  virtual ~CStream() = default;
  virtual bool IsOpen() const { return false; }
  // Returns the requested position, whatever the stream made of it.
  virtual uint64_t Seek(uint64_t position) = 0;
  virtual uint64_t Tell() const = 0;
  virtual void Close() = 0;
};

class CInputStream : public CStream {
 public:
  // Returns the bytes read.
  virtual uint64_t Read(void* destination, uint64_t count) = 0;
  virtual uint64_t GetRemaining() const = 0;
  // Returns the bytes skipped.
  virtual uint64_t Skip(uint64_t count) = 0;
  // The next `count` bytes in place, for streams that hold them in memory, without moving the
  // position (a reader that uses them moves on with Skip). Null when the stream does not keep
  // its bytes in memory or has fewer than `count` left.
  virtual const uint8_t* Peek(uint64_t count) const { return nullptr; }
};

class COutputStream : public CStream {
 public:
  // Returns the bytes written.
  virtual uint64_t Write(const void* source, uint64_t count) = 0;
};

// Appends to a MemoryBuffer that the caller owns and that outlives the attachment.
class CMemoryOutputStream final : public COutputStream {
 public:
  explicit CMemoryOutputStream(MemoryBuffer& buffer) : buffer_(&buffer) {}
  ~CMemoryOutputStream() override { Close(); }

  bool IsOpen() const override { return buffer_ != nullptr; }
  // Clamps the buffer's position to its size, but answers the position asked for.
  uint64_t Seek(uint64_t position) override;
  uint64_t Tell() const override;
  uint64_t Write(const void* source, uint64_t count) override;
  // Detaches the buffer, which keeps its bytes.
  void Close() override { buffer_ = nullptr; }

 private:
  MemoryBuffer* buffer_;
};

// Reads a memory range that the caller owns.
class CBufferInputStream final : public CInputStream {
 public:
  CBufferInputStream(const void* data, uint64_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  ~CBufferInputStream() override { Close(); }

  bool IsOpen() const override { return data_ != nullptr; }
  // Stores any position, also one past the end; reads and skips from there deliver nothing.
  uint64_t Seek(uint64_t position) override;
  uint64_t Tell() const override { return position_; }
  void Close() override;

  uint64_t Read(void* destination, uint64_t count) override;
  // 0 once the position is at or past the end.
  uint64_t GetRemaining() const override;
  uint64_t Skip(uint64_t count) override;
  const uint8_t* Peek(uint64_t count) const override;

 private:
  const uint8_t* data_;
  uint64_t position_ = 0;
  uint64_t size_;
};

}  // namespace tsr
