#pragma once
// A packet of the loopback: written through a growing stream, then sealed into its bytes (the
// tail after the last flushed word stored) with its length in bits, and read back through a
// fixed reader over those bytes.

#include <cstdint>
#include <vector>

#include "replication/wire/bit_stream.h"

namespace tsr::il {

class LoopbackPacket {
 public:
  LoopbackPacket() = default;
  ~LoopbackPacket();
  LoopbackPacket(const LoopbackPacket&) = delete;
  LoopbackPacket& operator=(const LoopbackPacket&) = delete;

  BitStream& writer() { return writer_; }
  // Ends writing: the bytes and the length in bits are what travels.
  bool Seal();
  // A reader over the sealed bytes; valid while the packet lives.
  BitStream Reader();

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint64_t length_bits() const { return length_bits_; }

 private:
  BitStream writer_;
  std::vector<uint8_t> bytes_;
  uint64_t length_bits_ = 0;
};

}  // namespace tsr::il
