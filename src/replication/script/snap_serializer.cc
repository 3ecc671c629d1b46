/*
 * Moves and compares bytes at a cursor over a borrowed snapshot. Writes reserve room, copy,
 * advance the cursor and raise the snapshot's size; reads and comparisons first ask BytesAhead,
 * which refuses a range past that size. Strings are built from the same steps.
 * PacketSnapSerializer adds transfers with a bit stream, in which one side reads while the other
 * writes.
 */
#include "replication/script/snap_serializer.h"

#include <algorithm>
#include <cstring>

#include "system/strings/dyn_string.h"

namespace tsr::il {
namespace {

// cursor + n without wrapping; false when it would.
bool EndOf(uint64_t cursor, uint64_t n, uint64_t* end) {
  // Subtracting keeps the test itself from wrapping.
  if (n > UINT64_MAX - cursor) return false;
  *end = cursor + n;
  return true;
}

}  // namespace

bool SnapSerializer::WriteBytes(const void* buffer, uint64_t n) {
  uint64_t end = 0;
  if (!EndOf(cursor_, n, &end) || !snapshot_->Reserve(end)) return false;
  // data() is taken after Reserve, which may have moved the block. The test of n keeps a null
  // buffer away from memcpy when there is nothing to copy.
  if (n > 0) std::memcpy(snapshot_->data() + cursor_, buffer, n);
  cursor_ = end;
  snapshot_->MarkWritten(end);
  return true;
}

bool SnapSerializer::SerializeBytes(void* buffer, uint64_t n) {
  if (writing_) return WriteBytes(buffer, n);
  const uint8_t* bytes = BytesAhead(n);
  if (!bytes) return false;
  if (n > 0) std::memcpy(buffer, bytes, n);
  cursor_ += n;
  return true;
}

bool SnapSerializer::SerializePacketBytes(BitSerializer&, uint64_t) {
  return false;
}

const uint8_t* SnapSerializer::BytesAhead(uint64_t n) const {
  // Bounded by what was written: the bytes past it were never part of the state.
  uint64_t end = 0;
  if (!EndOf(cursor_, n, &end) || end > snapshot_->size()) return nullptr;
  // Null means too few bytes, so a snapshot without a block needs another non-null pointer for n =
  // 0.
  return snapshot_->data() ? snapshot_->data() + cursor_ : reinterpret_cast<const uint8_t*>("");
}

bool SnapSerializer::CompareBytes(const void* data, uint64_t n) {
  const uint8_t* bytes = BytesAhead(n);
  if (!bytes) return false;
  const bool equal = n == 0 || std::memcmp(bytes, data, n) == 0;
  cursor_ += n;
  return equal;
}

bool SnapSerializer::CompareWith(SnapSerializerBase& other, uint64_t n) {
  const uint8_t* mine = BytesAhead(n);
  const uint8_t* theirs = other.BytesAhead(n);
  // Both ranges are checked before either cursor moves, so a failure leaves the two in step.
  if (!mine || !theirs) return false;
  const bool equal = n == 0 || std::memcmp(mine, theirs, n) == 0;
  Skip(n);
  other.Skip(n);
  return equal;
}

bool SnapSerializer::WriteString(const char* text, uint32_t length) {
  if (!text) length = 0;
  // A text of 3 characters takes 7 bytes; a null text is stored as its zero length alone.
  return WriteBytes(&length, 4) && WriteBytes(text, length);
}

bool SnapSerializer::ReadString(DynStringBase* target) {
  uint32_t length = 0;
  if (const uint8_t* header = BytesAhead(4)) {
    std::memcpy(&length, header, 4);
    cursor_ += 4;
  } else {
    target->Release();
    return false;
  }
  // The length is checked against the stored bytes before the target is sized.
  const uint8_t* text = BytesAhead(length);
  if (!text) {
    target->Release();
    return false;
  }
  target->Assign(reinterpret_cast<const char*>(text), length);
  cursor_ += length;
  return true;
}

uint64_t SnapSerializer::Seek(uint64_t offset) {
  const uint64_t limit = writing_ ? snapshot_->capacity() : snapshot_->size();
  cursor_ = offset < limit ? offset : limit;
  return cursor_;
}

bool PacketSnapSerializer::SerializePacketBytes(BitSerializer& bits, uint64_t n) {
  if (!IsWriting()) {
    const uint8_t* bytes = BytesAhead(n);
    // A snapshot being read needs a packet being written.
    if (!bytes || bits.writing == false) return false;
    if (!bits.stream->WriteBits(bytes, n * 8)) return false;
    Skip(n);
    return true;
  }
  if (bits.writing) return false;
  // The count comes from a peer: it must be in the packet before the snapshot grows for it.
  const BitStream& stream = *bits.stream;
  // min keeps the difference from wrapping below zero. A 10-byte packet at bit 20 leaves 60 bits,
  // so n may be at most 7; the same bound keeps n * 8 from overflowing.
  const uint64_t bits_left = stream.size * 8 - std::min(stream.size * 8, stream.TellBits());
  uint64_t end = 0;
  if (n > bits_left / 8 || !EndOf(Tell(), n, &end) || !snapshot()->Reserve(end)) return false;
  if (!bits.stream->ReadBits(snapshot()->data() + Tell(), n * 8)) return false;
  // The size is raised only once the bits have arrived, so a failed read does not extend what
  // readers can see.
  snapshot()->MarkWritten(end);
  Skip(n);
  return true;
}

}  // namespace tsr::il
