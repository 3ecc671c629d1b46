/*
 * Three owners of raw heap blocks share one ownership scheme: a move swaps the source's fields for
 * empty values, so one object is left to free the block. MemoryBuffer writes at a position and
 * reallocates through GrowTo; a producer that writes in place calls PrepareWrite, fills the memory
 * it gets, then calls CommitWrite. ByteBuffer copies deeply and keeps its block when resized
 * downwards, while AlignedBuffer drops old contents on Resize and leaves external blocks alone.
 */
#include "system/memory/memory_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "system/memory/memory.h"

namespace tsr {

MemoryBuffer& MemoryBuffer::operator=(MemoryBuffer&& other) noexcept {
  if (this != &other) {
    // The old block must go before TakeFrom overwrites data_, or its address would be lost. The
    // self check keeps this call from freeing the very block about to be taken.
    Free();
    TakeFrom(other);
  }
  return *this;
}

void MemoryBuffer::TakeFrom(MemoryBuffer& other) {
  data_ = std::exchange(other.data_, nullptr);
  capacity_ = std::exchange(other.capacity_, 0);
  position_ = std::exchange(other.position_, 0);
  size_ = std::exchange(other.size_, 0);
}

void MemoryBuffer::Init(uint64_t capacity) {
  Free();
  data_ = static_cast<uint8_t*>(MemAlloc(capacity));
  capacity_ = capacity;
}

void MemoryBuffer::Free() {
  if (data_) MemFree(data_);
  data_ = nullptr;
  capacity_ = position_ = size_ = 0;
}

uint64_t MemoryBuffer::GrownCapacity(uint64_t capacity, uint64_t needed) {
  // Doubling in 64 bits: a 32-bit product would wrap for blocks of 2 GiB and more and could
  // leave less room than the write needs.
  const uint64_t doubled = capacity > UINT64_MAX / 2 ? UINT64_MAX : 2 * capacity;
  uint64_t grown = std::max(doubled, needed);
  // With capacity 0x90000000 and needed 0x90000001, doubling gives 0x120000000, which is cut to
  // 0xFFFFFFFF and still covers the request.
  if (needed <= kMaxCapacity32 && grown > kMaxCapacity32) grown = kMaxCapacity32;
  return grown;
}

void MemoryBuffer::GrowTo(uint64_t needed) {
  const uint64_t capacity = GrownCapacity(capacity_, needed);
  // The block may move, so pointers taken earlier from Data or PrepareWrite must not be used after
  // growth.
  data_ = static_cast<uint8_t*>(MemRealloc(data_, capacity));
  capacity_ = capacity;
}

void MemoryBuffer::Reserve(uint64_t capacity) {
  if (capacity > capacity_) GrowTo(capacity);
}

void MemoryBuffer::Seek(uint64_t position) {
  position_ = std::min(position, size_);
}

uint64_t MemoryBuffer::Write(const void* source, uint64_t count) {
  if (count == 0) return 0;
  // Without this test the sum could wrap to a small end, pass the capacity check and let memcpy
  // run past the block.
  if (count > UINT64_MAX - position_) return 0;
  const uint64_t end = position_ + count;
  if (end > capacity_) GrowTo(end);
  std::memcpy(data_ + position_, source, count);
  position_ = end;
  // A write after seeking back may end inside existing content: size 10, position 2 and count 3
  // give position 5, and size stays 10.
  size_ = std::max(size_, end);
  return count;
}

uint8_t* MemoryBuffer::PrepareWrite(uint64_t count) {
  if (count > UINT64_MAX - position_) return nullptr;
  const uint64_t end = position_ + count;
  if (end > capacity_) GrowTo(end);
  return data_ + position_;
}

void MemoryBuffer::CommitWrite(uint64_t count) {
  // The cap keeps position and size within the block even if more is committed than was prepared.
  position_ = std::min(position_ + count, capacity_);
  size_ = std::max(size_, position_);
}

ByteBuffer::ByteBuffer(const ByteBuffer& other) {
  *this = other;
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  if (this == &other) return *this;
  Resize(other.size_);
  if (other.size_ != 0) std::memcpy(data_, other.data_, other.size_);
  return *this;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    Free();
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void ByteBuffer::Resize(uint32_t size) {
  if (capacity_ < size) {
    auto* block = static_cast<uint8_t*>(MemAlloc(size));
    // size_ is still the old size here, so just the bytes in use are carried over, not the whole
    // old capacity.
    if (size_ != 0) std::memcpy(block, data_, size_);
    if (data_) MemFree(data_);
    data_ = block;
    capacity_ = size;
  }
  size_ = size;
}

void ByteBuffer::Free() {
  if (data_) MemFree(data_);
  data_ = nullptr;
  capacity_ = size_ = 0;
}

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      alignment_(std::exchange(other.alignment_, 0)),
      external_(std::exchange(other.external_, false)) {}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    block_ = std::exchange(other.block_, nullptr);
    size_ = std::exchange(other.size_, 0);
    alignment_ = std::exchange(other.alignment_, 0);
    external_ = std::exchange(other.external_, false);
  }
  return *this;
}

AlignedBuffer::~AlignedBuffer() {
  Release();
}

void AlignedBuffer::Release() {
  if (!external_ && block_) MemFreeAligned(block_);
  block_ = nullptr;
  size_ = 0;
}

void* AlignedBuffer::Resize(uint32_t size, uint32_t alignment) {
  if (external_) return block_;
  Release();
  if (size > 0) {
    block_ = MemAllocAligned(size, alignment);
    size_ = size;
    alignment_ = alignment;
  }
  return block_;
}

}  // namespace tsr
