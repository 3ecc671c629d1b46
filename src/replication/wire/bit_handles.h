#pragma once
// The handles script classes hold over a packet's stream: a reader, a writer with a limit in
// bits, and a serializer whose one code path reads or writes by its direction.

#include <cstdint>

#include "replication/wire/bit_stream.h"

namespace tsr::il {

struct BitReader {
  BitStream* stream;

  bool ReadBits(void* destination, uint64_t n) { return stream->ReadBits(destination, n); }
  uint64_t TellBits() const { return stream->TellBits(); }
};

struct BitWriter {
  BitStream* stream;
  uint64_t limit_bits;

  // True when n more bits stay within the limit.
  bool Fits(uint64_t n) const { return n <= limit_bits && TellBits() <= limit_bits - n; }
  bool WriteBitsChecked(const void* source, uint64_t n) {
    return Fits(n) && stream->WriteBits(source, n);
  }
  uint64_t TellBits() const { return stream->TellBits(); }
};

struct BitSerializer {
  BitStream* stream;
  bool writing;

  bool SerializeBits(void* value, uint64_t n) {
    return writing ? stream->WriteBits(value, n) : stream->ReadBits(value, n);
  }
  uint64_t TellBits() const { return stream->TellBits(); }
};

// A 32-bit count in either direction, in the variable-length form (a reader refuses a byte count
// above 4).
inline bool SerializeCount(BitSerializer& bits, uint32_t* count) {
  return bits.writing ? bits.stream->WriteVarUInt(*count) : bits.stream->ReadVarUInt(count);
}

}  // namespace tsr::il
