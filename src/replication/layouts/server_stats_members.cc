/*
 * Supplies the function sets that carry statistics records, the connection list and bool RPC
 * arguments between a value, a state buffer and a packet. On the way out, save copies the value
 * into the buffer and encode moves it on to the packet; on the way in, decode fills the buffer and
 * load copies from it. The functions of a set share one buffer format: 48 bytes for a record, a
 * 4-byte count and 80-byte records for the list, one byte for a bool. One cursor runs through
 * successive members, so each reader must take exactly the bytes its writer put there.
 */
#include "replication/layouts/server_stats_members.h"

#include <cstring>

#include "replication/layouts/server_stats_records.h"
#include "system/memory/memory.h"

namespace tsr::il {
namespace {

constexpr uint64_t kStatsBytes = sizeof(ServerStatsRecord);
constexpr uint64_t kEntryBytes = sizeof(ConnectionStatsEntry);
constexpr uint64_t kEntryBits = kEntryBytes * 8;

// Bits between the read position and the end of the stream, or 0 once the position has reached or
// passed the end, so the unsigned subtraction cannot wrap. A 100-byte stream read up to bit 160
// has 800 - 160 = 640 bits left, room for one connection record.
uint64_t BitsLeft(const BitSerializer& bits) {
  const uint64_t end = bits.stream->size * 8;
  return end > bits.TellBits() ? end - bits.TellBits() : 0;
}

// --- statistics records --------------------------------------------------------------------

bool StatsEncode(StateBufferCursor& state, BitSerializer& bits) {
  ServerStatsRecord record;
  return state.ReadBytes(&record, kStatsBytes) && bits.SerializeBits(&record, kStatsBytes * 8);
}

// Goes through a local record so that the state buffer is written only after all 384 bits were
// taken from the packet.
bool StatsDecode(BitSerializer& bits, StateBufferCursor& state) {
  ServerStatsRecord record;
  return bits.SerializeBits(&record, kStatsBytes * 8) && state.WriteBytes(&record, kStatsBytes);
}

bool StatsCompareValue(const void* value, StateBufferCursor& state) {
  return state.CompareBytes(value, kStatsBytes);
}

bool StatsCompareBuffers(StateBufferCursor& a, StateBufferCursor& b) {
  return a.CompareWith(b, kStatsBytes);
}

bool StatsSave(const void* value, StateBufferCursor& state) {
  return state.WriteBytes(value, kStatsBytes);
}

bool StatsLoad(StateBufferCursor& state, void* value) {
  return state.ReadBytes(value, kStatsBytes);
}

void StatsInit(void* value) {
  *static_cast<ServerStatsRecord*>(value) = ServerStatsRecord();
}

// Nothing to free: the record holds its figures in place.
void StatsDestroy(void*) {}

// --- connection list -----------------------------------------------------------------------

// Sizes the list to `count` records; new ones start as a fresh record.
bool Resize(ConnectionStatsList& list, uint32_t count) {
  // At the cap the records take 65536 * 80 = 5242880 bytes, which still fits in a state buffer.
  if (count > kMaxConnectionStatsEntries) return false;
  if (count > list.capacity) {
    auto* items =
        static_cast<ConnectionStatsEntry*>(MemRealloc(list.items, uint64_t{count} * kEntryBytes));
    if (items == nullptr) return false;
    list.items = items;
    list.capacity = count;
  }
  // Records below the old count keep their contents. Growing from 2 to 5 resets records 2, 3 and
  // 4; shrinking resets none and keeps the capacity for later growth.
  for (uint32_t i = list.count; i < count; ++i) list.items[i] = ConnectionStatsEntry();
  list.count = count;
  return true;
}

bool ListSave(const void* value, StateBufferCursor& state) {
  const auto& list = *static_cast<const ConnectionStatsList*>(value);
  if (!state.WriteBytes(&list.count, 4)) return false;
  return list.count == 0 || state.WriteBytes(list.items, list.count * kEntryBytes);
}

bool ListLoad(StateBufferCursor& state, void* value) {
  auto& list = *static_cast<ConnectionStatsList*>(value);
  uint32_t count = 0;
  // The count alone is not proof of the records: a count of 3 needs 240 more bytes in the buffer,
  // or the list is left as it was.
  if (!state.ReadBytes(&count, 4)) return false;
  // The records must be in the buffer before the list is sized for them.
  if (uint64_t{count} * kEntryBytes > state.BytesLeft() || !Resize(list, count)) return false;
  return count == 0 || state.ReadBytes(list.items, count * kEntryBytes);
}

bool ListEncode(StateBufferCursor& state, BitSerializer& bits) {
  uint32_t count = 0;
  // The count must precede the records, because ListDecode uses it to tell where the list ends and
  // the next member begins.
  if (!state.ReadBytes(&count, 4) || !SerializeCount(bits, &count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    ConnectionStatsEntry entry;
    if (!state.ReadBytes(&entry, kEntryBytes) || !bits.SerializeBits(&entry, kEntryBits)) {
      return false;
    }
  }
  return true;
}

bool ListDecode(BitSerializer& bits, StateBufferCursor& state) {
  uint32_t count = 0;
  if (!SerializeCount(bits, &count)) return false;
  // The records must be in the packet before the buffer grows for them.
  if (uint64_t{count} * kEntryBits > BitsLeft(bits) || count > kMaxConnectionStatsEntries) {
    return false;
  }
  // The buffer takes the count as four plain bytes, whatever form SerializeCount gives it in the
  // packet, because ListLoad and the compare functions read it that way.
  if (!state.WriteBytes(&count, 4)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    ConnectionStatsEntry entry;
    if (!bits.SerializeBits(&entry, kEntryBits) || !state.WriteBytes(&entry, kEntryBytes)) {
      return false;
    }
  }
  return true;
}

// Capacity plays no part in equality. On a difference the cursor stops after the count or after
// the first unequal record, so it is not at the next member and cannot be used to go on comparing.
bool ListCompareValue(const void* value, StateBufferCursor& state) {
  const auto& list = *static_cast<const ConnectionStatsList*>(value);
  uint32_t count = 0;
  if (!state.ReadBytes(&count, 4) || count != list.count) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!state.CompareBytes(&list.items[i], kEntryBytes)) return false;
  }
  return true;
}

bool ListCompareBuffers(StateBufferCursor& a, StateBufferCursor& b) {
  uint32_t first = 0;
  uint32_t second = 0;
  if (!a.ReadBytes(&first, 4) || !b.ReadBytes(&second, 4) || first != second) return false;
  return a.CompareWith(b, uint64_t{first} * kEntryBytes);
}

// Overwrites the pointer without freeing it, so the storage must not already own records;
// ListDestroy is the one that releases them.
void ListInit(void* value) {
  *static_cast<ConnectionStatsList*>(value) = ConnectionStatsList();
}

void ListDestroy(void* value) {
  auto& list = *static_cast<ConnectionStatsList*>(value);
  MemFree(list.items);
  // Clearing the pointer and both sizes keeps a later Resize from reusing the freed block.
  list = ConnectionStatsList();
}

// --- bool arguments ------------------------------------------------------------------------

bool BoolEncode(StateBufferCursor& state, BitSerializer& bits) {
  uint8_t byte = 0;
  if (!state.ReadBytes(&byte, 1)) return false;
  // Only the low bit counts: a byte of 3 travels as 1, a byte of 2 as 0.
  uint8_t bit = byte & 1;
  return bits.SerializeBits(&bit, 1);
}

bool BoolDecode(BitSerializer& bits, StateBufferCursor& state) {
  // The byte starts at zero so that the seven bits not sent are clear, and ByteLoad then yields 0
  // or 1.
  uint8_t byte = 0;
  return bits.SerializeBits(&byte, 1) && state.WriteBytes(&byte, 1);
}

bool ByteSave(const void* value, StateBufferCursor& state) {
  return state.WriteBytes(value, 1);
}

bool ByteLoad(StateBufferCursor& state, void* value) {
  return state.ReadBytes(value, 1);
}

void ByteInit(void* value) {
  *static_cast<uint8_t*>(value) = 0;
}

void ByteDestroy(void*) {}

}  // namespace

MemberFunctions StatsRecordFunctions() {
  MemberFunctions f;
  f.encode = StatsEncode;
  f.decode = StatsDecode;
  f.compare_value = StatsCompareValue;
  f.compare_buffers = StatsCompareBuffers;
  f.save = StatsSave;
  f.load = StatsLoad;
  f.destroy = StatsDestroy;
  f.init = StatsInit;
  return f;
}

MemberFunctions ConnectionListFunctions() {
  MemberFunctions f;
  f.encode = ListEncode;
  f.decode = ListDecode;
  f.compare_value = ListCompareValue;
  f.compare_buffers = ListCompareBuffers;
  f.save = ListSave;
  f.load = ListLoad;
  f.destroy = ListDestroy;
  f.init = ListInit;
  return f;
}

// Sets no compare functions, unlike the two member sets: an argument is copied and sent, not
// checked against an earlier state.
ArgumentFunctions BoolArgumentFunctions() {
  ArgumentFunctions f;
  f.encode = BoolEncode;
  f.decode = BoolDecode;
  f.save = ByteSave;
  f.load = ByteLoad;
  f.destroy = ByteDestroy;
  f.init = ByteInit;
  return f;
}

}  // namespace tsr::il
