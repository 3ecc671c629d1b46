#pragma once
// What the packet's owner does once writing ends: the stream flushes whole words only, so the
// bits still in the accumulator are stored after the last flushed word.

#include <cstdint>

#include "replication/wire/bit_stream.h"

namespace tsr::il {

// Stores the unflushed tail into the buffer (growing it unless fixed) without moving the
// stream. Returns the packet's length in bytes, or -1 when a fixed buffer lacks the room.
int64_t StorePacketTail(BitStream& stream);

}  // namespace tsr::il
