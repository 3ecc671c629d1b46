#pragma once
// The core's byte buffers on the engine heap:
//  - MemoryBuffer: a growable write buffer with a position, behind CMemoryOutputStream;
//  - ByteBuffer: an owned byte array {data, u32 capacity, u32 size};
//  - AlignedBuffer: one aligned block, or a block that belongs to someone else.

#include <cstdint>

namespace tsr {

// Invariant: position <= size <= capacity. Growth doubles the capacity (or takes what is
// needed when that is more) and stays below 4 GiB for as long as the content does.
class MemoryBuffer {
 public:
  static constexpr uint64_t kMaxCapacity32 = 0xFFFFFFFFu;

  MemoryBuffer() = default;
  MemoryBuffer(const MemoryBuffer&) = delete;
  MemoryBuffer& operator=(const MemoryBuffer&) = delete;
  MemoryBuffer(MemoryBuffer&& other) noexcept { TakeFrom(other); }
  MemoryBuffer& operator=(MemoryBuffer&& other) noexcept;
  ~MemoryBuffer() { Free(); }

  // A new block of `capacity` bytes; position = size = 0. An earlier block is freed.
  void Init(uint64_t capacity);
  // Frees the block; the buffer is empty afterwards and may be initialised again.
  void Free();
  // Grows by the growth rule when `capacity` exceeds the current capacity.
  void Reserve(uint64_t capacity);
  // position = min(position, size).
  void Seek(uint64_t position);
  // Copies `count` bytes at the position, growing first; returns the bytes written (count,
  // or 0 for a count that no buffer could hold).
  uint64_t Write(const void* source, uint64_t count);
  // Room for `count` bytes at the position, for a producer that writes in place (a
  // compressor); null for a count that no buffer could hold. CommitWrite then takes the bytes
  // actually written (at most `count`) as if they had been written by Write.
  uint8_t* PrepareWrite(uint64_t count);
  void CommitWrite(uint64_t count);

  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }
  uint64_t Capacity() const { return capacity_; }
  uint64_t Position() const { return position_; }
  uint64_t Size() const { return size_; }

  // The capacity that holds `needed` bytes: max(2 x capacity, needed), except that doubling
  // never carries a buffer whose content fits 32 bits past the 32-bit limit.
  static uint64_t GrownCapacity(uint64_t capacity, uint64_t needed);

 private:
  void GrowTo(uint64_t needed);
  void TakeFrom(MemoryBuffer& other);

  uint8_t* data_ = nullptr;
  uint64_t capacity_ = 0;
  uint64_t position_ = 0;
  uint64_t size_ = 0;
};

// Owns its bytes: a copy holds a copy of them.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer& other);
  ByteBuffer& operator=(const ByteBuffer& other);
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ~ByteBuffer() { Free(); }

  // Makes room for exactly `size` bytes when the capacity is smaller (old bytes kept; new
  // bytes are not initialised); size = `size` in every case.
  void Resize(uint32_t size);
  void Free();

  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

 private:
  uint8_t* data_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t size_ = 0;
};

class AlignedBuffer {
 public:
  AlignedBuffer() = default;
  // A block that belongs to the caller: never reallocated or freed here.
  AlignedBuffer(void* external_block, uint32_t size, uint32_t alignment)
      : block_(external_block), size_(size), alignment_(alignment), external_(true) {}
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  AlignedBuffer(AlignedBuffer&& other) noexcept;
  AlignedBuffer& operator=(AlignedBuffer&& other) noexcept;
  ~AlignedBuffer();

  // Replaces the block by a new one of `size` bytes (none for 0); contents are not kept.
  // An external buffer is left unchanged. Returns the block.
  void* Resize(uint32_t size, uint32_t alignment);

  void* Block() const { return block_; }
  uint32_t Size() const { return size_; }
  uint32_t Alignment() const { return alignment_; }
  bool IsExternal() const { return external_; }

 private:
  void Release();

  void* block_ = nullptr;
  uint32_t size_ = 0;
  uint32_t alignment_ = 0;
  bool external_ = false;
};

}  // namespace tsr
