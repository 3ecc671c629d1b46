#pragma once
// Packets for the bit-stream tests: a growing writer that owns its buffer, its bytes with the
// unflushed tail stored, and a reader over given bytes.

#include <cstdint>
#include <vector>

#include "replication/wire/bit_stream.h"
#include "replication/wire/packet_bytes.h"
#include "system/memory/memory.h"

namespace tsr::test {

struct OwnedBitStream {
  il::BitStream stream;

  OwnedBitStream() = default;
  OwnedBitStream(const OwnedBitStream&) = delete;
  OwnedBitStream& operator=(const OwnedBitStream&) = delete;
  ~OwnedBitStream() { MemFree(stream.buffer); }

  il::BitStream* operator->() { return &stream; }

  std::vector<uint8_t> Bytes() {
    const int64_t n = il::StorePacketTail(stream);
    return {stream.buffer, stream.buffer + (n > 0 ? n : 0)};
  }
};

// A reader over `bytes`, which must outlive it.
inline il::BitStream ReaderOver(std::vector<uint8_t>& bytes) {
  il::BitStream s;
  s.buffer = bytes.data();
  s.size = bytes.size();
  s.fixed = true;
  return s;
}

}  // namespace tsr::test
