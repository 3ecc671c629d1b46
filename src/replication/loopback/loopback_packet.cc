/*
 * Seals a written bit stream into a byte vector of its own and hands out fixed readers over it.
 */
#include "replication/loopback/loopback_packet.h"

#include "replication/wire/packet_bytes.h"
#include "system/memory/memory.h"

namespace tsr::il {

LoopbackPacket::~LoopbackPacket() {
  MemFree(writer_.buffer);
}

bool LoopbackPacket::Seal() {
  // A negative result means the tail could not be stored; bytes_ and length_bits_ then keep their
  // values.
  const int64_t n = StorePacketTail(writer_);
  if (n < 0) return false;
  bytes_.assign(writer_.buffer, writer_.buffer + n);
  length_bits_ = writer_.TellBits();
  return true;
}

BitStream LoopbackPacket::Reader() {
  BitStream reader;
  reader.buffer = bytes_.data();
  reader.size = bytes_.size();
  reader.fixed = true;
  return reader;
}

}  // namespace tsr::il
