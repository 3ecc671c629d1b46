#pragma once
// The string operations scripts call on a snapshot cursor: store or fetch a string, move one
// between the snapshot and a packet, and compare stored strings. Transfers that fail log and go
// on with a length of 0.

#include <cstdint>

#include "replication/script/snap_serializer.h"

namespace tsr {
class DynStringBase;
}

namespace tsr::il {

// Writing: stores `text`. Reading: fetches the stored string into it.
void SerializeSnapString(SnapSerializerBase& snap, DynStringBase* text);
// Snapshot string → packet (u32 length in 32 bits, then the bytes).
void EncodeSnapString(SnapSerializerBase& snap, BitSerializer& bits);
// Packet → snapshot string.
void DecodeSnapString(SnapSerializerBase& snap, BitSerializer& bits);
bool CompareSnapString(SnapSerializerBase& snap, const char* text, uint32_t length);
bool CompareSnapStrings(SnapSerializerBase& snap, SnapSerializerBase& other);

}  // namespace tsr::il
