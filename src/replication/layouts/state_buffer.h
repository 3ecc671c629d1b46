#pragma once
// The byte buffer replicated members are copied through between an item, a packet and the
// last sent state, and a cursor over it whose direction decides whether a member function reads
// from the buffer or writes into it.

#include <cstdint>

namespace tsr::il {

// Largest state buffer. An item's replicated state is far below this; the cap keeps a
// peer-given count from growing a buffer without bound.
inline constexpr uint64_t kMaxStateBufferBytes = uint64_t{1} << 26;

struct StateBuffer {
  StateBuffer() = default;
  // A fixed buffer over `bytes` of `capacity` bytes, of which `size` hold state; it never grows
  // and does not own them.
  StateBuffer(uint8_t* bytes, uint64_t capacity, uint64_t size)
      : data(bytes), capacity(capacity), size(size), fixed(true) {}
  ~StateBuffer();
  StateBuffer(const StateBuffer&) = delete;
  StateBuffer& operator=(const StateBuffer&) = delete;

  uint8_t* data = nullptr;
  uint64_t capacity = 0;
  // The highest end written.
  uint64_t size = 0;
  bool fixed = false;
};

class StateBufferCursor {
 public:
  StateBufferCursor(StateBuffer* buffer, bool writing) : buffer_(buffer), writing_(writing) {}

  // Room for `bytes` bytes: a growing buffer takes the smallest power of two not below it;
  // false for a fixed buffer that is too small or past kMaxStateBufferBytes.
  bool Reserve(uint64_t bytes);
  bool WriteBytes(const void* source, uint64_t n);
  // False without moving when fewer than n bytes were written past the position.
  bool ReadBytes(void* destination, uint64_t n);
  bool SerializeBytes(void* value, uint64_t n) {
    return writing_ ? WriteBytes(value, n) : ReadBytes(value, n);
  }
  bool CompareBytes(const void* data, uint64_t n);
  bool CompareWith(StateBufferCursor& other, uint64_t n);

  // Bytes written past the position: what a reader may still take.
  uint64_t BytesLeft() const;
  uint64_t position() const { return position_; }
  bool writing() const { return writing_; }
  StateBuffer* buffer() const { return buffer_; }

 private:
  // The next n written bytes, or null when fewer remain.
  const uint8_t* Ahead(uint64_t n) const;

  StateBuffer* buffer_;
  // 64 bits: a position held in 32 would wrap before the cap on a long list.
  uint64_t position_ = 0;
  bool writing_;
};

}  // namespace tsr::il
