/*
 * Implements a growable byte buffer and the bounds-checked cursor that moves over it. Writes go
 * through Reserve, reads and comparisons through Ahead, so both limits are kept in one place each.
 * A buffer is usually filled by one cursor and then read by a second one starting again at 0.
 */
#include "replication/layouts/state_buffer.h"

#include <cstring>

#include "system/memory/memory.h"

namespace tsr::il {

StateBuffer::~StateBuffer() {
  if (!fixed) MemFree(data);
}

bool StateBufferCursor::Reserve(uint64_t bytes) {
  if (buffer_->capacity >= bytes) return true;
  if (buffer_->fixed || bytes > kMaxStateBufferBytes) return false;
  // For 244 bytes this gives 256. The cap is itself a power of two, so rounding up cannot pass it.
  uint64_t grown = 1;
  while (grown < bytes) grown <<= 1;
  auto* data = static_cast<uint8_t*>(MemRealloc(buffer_->data, grown));
  if (data == nullptr) return false;
  buffer_->data = data;
  buffer_->capacity = grown;
  return true;
}

bool StateBufferCursor::WriteBytes(const void* source, uint64_t n) {
  // Checking n first keeps position_ + n from wrapping.
  if (n > kMaxStateBufferBytes || !Reserve(position_ + n)) return false;
  if (n > 0) std::memcpy(buffer_->data + position_, source, n);
  position_ += n;
  // Size only rises, so rewriting earlier bytes does not cut off later ones.
  if (position_ > buffer_->size) buffer_->size = position_;
  return true;
}

uint64_t StateBufferCursor::BytesLeft() const {
  return buffer_->size > position_ ? buffer_->size - position_ : 0;
}

const uint8_t* StateBufferCursor::Ahead(uint64_t n) const {
  if (n > BytesLeft()) return nullptr;
  // Null means too few bytes, so a zero-length read of an unallocated buffer needs some non-null
  // pointer.
  return buffer_->data != nullptr ? buffer_->data + position_
                                  : reinterpret_cast<const uint8_t*>("");
}

bool StateBufferCursor::ReadBytes(void* destination, uint64_t n) {
  const uint8_t* bytes = Ahead(n);
  if (bytes == nullptr) return false;
  if (n > 0) std::memcpy(destination, bytes, n);
  position_ += n;
  return true;
}

bool StateBufferCursor::CompareBytes(const void* data, uint64_t n) {
  const uint8_t* bytes = Ahead(n);
  if (bytes == nullptr) return false;
  const bool equal = n == 0 || std::memcmp(bytes, data, n) == 0;
  // Moves on even when the bytes differ.
  position_ += n;
  return equal;
}

bool StateBufferCursor::CompareWith(StateBufferCursor& other, uint64_t n) {
  const uint8_t* mine = Ahead(n);
  const uint8_t* theirs = other.Ahead(n);
  if (mine == nullptr || theirs == nullptr) return false;
  const bool equal = n == 0 || std::memcmp(mine, theirs, n) == 0;
  position_ += n;
  other.position_ += n;
  return equal;
}

}  // namespace tsr::il
