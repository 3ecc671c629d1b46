/*
 * Completes a packet by growing a non-fixed buffer if needed and copying the accumulator's
 * leftover bits behind the flushed words.
 */
#include "replication/wire/packet_bytes.h"

#include "system/memory/memory.h"

namespace tsr::il {

int64_t StorePacketTail(BitStream& stream) {
  const uint64_t bytes = (stream.TellBits() + 7) / 8;
  if (bytes > stream.size) {
    if (stream.fixed) return -1;
    auto* grown = static_cast<uint8_t*>(MemRealloc(stream.buffer, bytes));
    if (grown == nullptr) return -1;
    stream.buffer = grown;
    stream.size = bytes;
  }
  // At 70 bits the packet has 9 bytes, 8 of them flushed, so one is stored here.
  const uint64_t tail_bytes = bytes - stream.byte_position;
  for (uint64_t i = 0; i < tail_bytes; ++i) {
    stream.buffer[stream.byte_position + i] = static_cast<uint8_t>(stream.accumulator >> (8 * i));
  }
  return static_cast<int64_t>(bytes);
}

}  // namespace tsr::il
