#pragma once
// The bit stream replication packets travel in, with every value encoding put on it. The
// encodings are a wire format other peers read bit for bit: stream bit i is bit (i mod 8) of
// byte (i div 8), and a multi-bit field starts with its least significant bit.
//
// A writer flushes whole 32-bit words only; the last 0-31 bits stay in the accumulator until
// the packet's owner stores them (a packet's length is its position in bits). Reads never pass
// `size` and leave their destination untouched when they fail.

#include <cstdint>
#include <cstring>

namespace tsr {
class DynStringBase;
}

namespace tsr::il {

// Longest string a peer may announce, and so the longest a writer sends (a longer one writes
// nothing and fails). Text that long is far beyond any replicated value; the cap keeps a crafted
// length from sizing a target near 4 GiB.
inline constexpr uint32_t kMaxWireStringLength = 1u << 20;

struct Quaternion {
  float x, y, z, w;
};

struct BitStream {
  uint64_t accumulator = 0;
  // Reader: valid bits loaded into the accumulator. Writer: highest bit index written into it
  // since its last flush.
  uint64_t loaded_bits = 0;
  // Bytes in `buffer`; for a reader the readable bytes.
  uint64_t size = 0;
  uint8_t* buffer = nullptr;
  uint64_t bit_position = 0;
  // Offset of the accumulator's first byte; a multiple of 4.
  uint64_t byte_position = 0;
  uint64_t highest_bit = 0;
  // A fixed writer never grows its buffer.
  bool fixed = false;

  uint64_t TellBits() const { return byte_position * 8 + bit_position; }

  // `buffer` must come from MemAlloc/MemRealloc (or be null) when the stream is not fixed: a
  // growing write reallocates it.
  bool WriteBits(const void* source, uint64_t n);
  bool ReadBits(void* destination, uint64_t n);
  // WriteBits of the low n bits (n <= 64) of a value held in a register, as the encodings
  // write them: the same bits without copying the value through memory.
  bool WriteValue(uint64_t value, uint32_t n) {
    if (!MakeRoom(n)) return false;
    if (n > 32) {
      PutChunk(value, 32);
      value >>= 32;
      n -= 32;
    }
    if (n > 0) PutChunk(value, n);
    return true;
  }

  bool WriteVarUInt(uint32_t value);
  bool ReadVarUInt(uint32_t* value);
  bool WriteInt(int32_t value);
  bool ReadInt(int32_t* value);
  bool WriteRplId(uint32_t id);
  bool ReadRplId(uint32_t* id);
  bool WriteVarUInt64(uint64_t value);
  bool ReadVarUInt64(uint64_t* value);
  bool WriteIntRange(int32_t value, int32_t min, int32_t max);
  bool ReadIntRange(int32_t* value, int32_t min, int32_t max);
  bool WriteFloat01(float value);
  bool ReadFloat01(float* value);
  bool WriteHalf(float value);
  bool ReadHalf(float* value);
  bool WriteRadian(float value);
  bool ReadRadian(float* value);
  bool WriteResourceId(uint64_t id) { return WriteBits(&id, 64); }
  bool ReadResourceId(uint64_t* id);
  bool WriteString(const char* text, uint32_t length);
  bool ReadString(DynStringBase* target);

  static uint32_t PackQuaternion(const Quaternion& q);
  static Quaternion UnpackQuaternion(uint32_t word);

 private:
  // Grows a non-fixed buffer for `bits` more bits; false when they do not fit. In 64 bits: a
  // byte count held in 32 wraps once a packet passes 512 MiB.
  bool MakeRoom(uint64_t bits) { return (TellBits() + bits + 7) / 8 <= size || Grow(bits); }
  bool Grow(uint64_t bits);
  // Appends a chunk of m (1..32) bits and flushes a full word.
  void PutChunk(uint64_t chunk, uint64_t m) {
    const uint64_t mask = 0xFFFFFFFFu >> (32 - m);
    accumulator = (accumulator & ~(mask << bit_position)) | ((chunk & mask) << bit_position);
    bit_position += m;
    if (bit_position > loaded_bits) loaded_bits = bit_position;
    if (bit_position >= 32) FlushWord();
    if (TellBits() > highest_bit) highest_bit = TellBits();
  }
  void FlushWord() {
    const auto word = static_cast<uint32_t>(accumulator);
    const uint8_t out[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                            static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    std::memcpy(buffer + byte_position, out, 4);
    byte_position += 4;
    accumulator >>= 32;
    bit_position -= 32;
    loaded_bits = loaded_bits > 32 ? loaded_bits - 32 : 0;
  }
};

// Bits an integer range of [min, max] takes on the wire.
uint32_t IntRangeBits(int32_t min, int32_t max);
// The 16-bit half-float form of a float (truncated mantissa) and back.
uint16_t FloatToHalfBits(float value);
float HalfBitsToFloat(uint16_t half);

}  // namespace tsr::il
