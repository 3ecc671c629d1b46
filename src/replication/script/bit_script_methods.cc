/*
 * Turns script values into packet bits and back, in three families. Writer methods ask the handle
 * whether a value fits under its limit and drop it whole if not. Serializer methods make no such
 * test and return what the stream reports. Reader methods work on the bare stream and also serve
 * the serializer when it reads ids, ints and quaternions. A value out of range is logged but still
 * handed to the stream.
 */
#include "replication/script/bit_script_methods.h"

#include <cmath>

#include "replication/wire/packet_bytes.h"
#include "system/log/log.h"
#include "system/memory/memory.h"
#include "system/strings/dyn_string.h"

namespace tsr::il {
namespace {

// A flat reserve, not the encoded size: with 20 bits left under the limit, WriteInt writes
// nothing, however small the value.
constexpr uint64_t kScalarLimitBits = 32;
constexpr uint64_t kWideLimitBits = 64;
// Bounds the log check alone; a larger value still goes to the stream.
constexpr float kHalfLimit = 65535.0f;

uint32_t Clamp(int32_t requested, uint32_t width) {
  // Tested before the cast, which would turn -1 into 4294967295 and so give the full width instead
  // of 0.
  if (requested < 0) return 0;
  return static_cast<uint32_t>(requested) < width ? static_cast<uint32_t>(requested) : width;
}

void CheckIntRange(const char* method, int32_t value, int32_t min, int32_t max) {
  if (value < min || value > max) {
    LogPrintf(ERROR, SCRIPT, "%s: Wrong input. Value: %d, min: %d, max: %d", method, value, min,
              max);
  }
}

void CheckFloatRange(const char* method, float value, float min, float max) {
  // NaN compares false with both bounds, so without its own test it would pass unreported.
  if (std::isnan(value) || value < min || value > max) {
    LogPrintf(ERROR, SCRIPT, "%s: Wrong input. Value: %f, min: %f, max: %f", method, value, min,
              max);
  }
}

}  // namespace

// Write and Read both take their count from here, so the same request on the two ends moves the
// same number of bits.
uint32_t WriteReadBits(BitValueKind kind, int32_t requested, bool wide_int) {
  switch (kind) {
    case BitValueKind::kBool:
      return 1;
    case BitValueKind::kInt:
      // A request for 40 gives 40 for a wide int and 32 for a plain one.
      return Clamp(requested, wide_int ? 64 : 32);
    case BitValueKind::kFloat:
      return Clamp(requested, 32);
    case BitValueKind::kVector:
      // Three floats of 32 bits each.
      return Clamp(requested, 96);
  }
  // Reached only by a kind outside the enumerators; with 0 bits nothing is moved.
  return 0;
}

// Not interchangeable with WriteReadBits: a bool with a request of 8 takes 8 bits here but 1
// there, so what Serialize writes should be read by Serialize.
uint32_t SerializeBits(BitValueKind kind, int32_t requested) {
  return Clamp(requested, kind == BitValueKind::kVector ? 96 : 32);
}

void ScriptBitWriterMethods::WriteRplId(BitWriter& w, uint32_t id) {
  if (w.Fits(kScalarLimitBits)) w.stream->WriteRplId(id);
}

void ScriptBitWriterMethods::WriteEntityId(BitWriter& w, uint64_t id) {
  if (w.Fits(kWideLimitBits)) w.stream->WriteVarUInt64(id);
}

void ScriptBitWriterMethods::WriteInt(BitWriter& w, int32_t value) {
  if (w.Fits(kScalarLimitBits)) w.stream->WriteInt(value);
}

void ScriptBitWriterMethods::WriteIntRange(BitWriter& w, int32_t value, int32_t min, int32_t max) {
  CheckIntRange("ScriptBitWriter::WriteIntRange", value, min, max);
  // Held to the limit like every other write: a packet's budget is the limit.
  if (w.Fits(IntRangeBits(min, max))) w.stream->WriteIntRange(value, min, max);
}

void ScriptBitWriterMethods::WriteHalf(BitWriter& w, float value) {
  CheckFloatRange("ScriptBitWriter::WriteHalf", value, -kHalfLimit, kHalfLimit);
  if (w.Fits(kScalarLimitBits)) w.stream->WriteHalf(value);
}

void ScriptBitWriterMethods::WriteFloat01(BitWriter& w, float value) {
  CheckFloatRange("ScriptBitWriter::WriteFloat01", value, 0.0f, 1.0f);
  if (w.Fits(kScalarLimitBits)) w.stream->WriteFloat01(value);
}

void ScriptBitWriterMethods::WriteRadian(BitWriter& w, float value) {
  if (w.Fits(kScalarLimitBits)) w.stream->WriteRadian(value);
}

void ScriptBitWriterMethods::WriteQuaternion(BitWriter& w, const Quaternion& q) {
  // Four floats are squeezed into one 32-bit word, so what arrives is close to the original but
  // not equal bit for bit.
  const uint32_t word = BitStream::PackQuaternion(q);
  w.WriteBitsChecked(&word, 32);
}

bool ScriptBitWriterMethods::WriteResourceId(BitWriter& w, uint64_t id) {
  return w.Fits(kWideLimitBits) && w.stream->WriteResourceId(id);
}

bool ScriptBitWriterMethods::WriteString(BitWriter& w, const char* text, uint32_t length) {
  // The encoded size depends on the compressor, so the string is encoded aside first.
  BitStream aside;
  const bool encoded = aside.WriteString(text, length);
  // Measured before the tail is stored, so exactly the string's own bits are counted against the
  // limit and copied.
  const uint64_t bits = aside.TellBits();
  bool written = false;
  // StorePacketTail completes the side buffer and must come before the copy out of it; a negative
  // answer cancels the write.
  if (encoded && w.Fits(bits) && StorePacketTail(aside) >= 0) {
    written = w.stream->WriteBits(aside.buffer, bits);
  }
  // The side buffer is released here by hand, so every path has to reach this line; an early
  // return above would leak it.
  MemFree(aside.buffer);
  return written;
}

bool ScriptBitReaderMethods::ReadRplId(BitStream& s, int32_t* id) {
  uint32_t read = 0;
  const bool ok = s.ReadRplId(&read);
  *id = ok ? static_cast<int32_t>(read) : 0;
  return ok;
}

bool ScriptBitReaderMethods::ReadEntityId(BitStream& s, uint64_t* id) {
  const bool ok = s.ReadVarUInt64(id);
  // Clears whatever a failed read left, since the natives store an id even after a failure.
  if (!ok) *id = 0;
  return ok;
}

bool ScriptBitReaderMethods::ReadInt(BitStream& s, int32_t* value) {
  const bool ok = s.ReadInt(value);
  if (!ok) *value = 0;
  return ok;
}

bool ScriptBitReaderMethods::ReadIntRange(BitStream& s, int32_t* value, int32_t min, int32_t max) {
  *value = 0;
  // The wire holds the distance from min, added back in unsigned arithmetic so that it wraps
  // instead of overflowing: with min -10 an offset of 15 gives 4294967286 + 15, which wraps to 5.
  uint32_t offset = 0;
  if (!s.ReadBits(&offset, IntRangeBits(min, max))) return false;
  *value = static_cast<int32_t>(offset + static_cast<uint32_t>(min));
  return true;
}

// Nothing is cleared on failure, unlike the ints; ReaderValue stores a float only after a
// successful read.
bool ScriptBitReaderMethods::ReadHalf(BitStream& s, float* value) {
  return s.ReadHalf(value);
}

bool ScriptBitReaderMethods::ReadFloat01(BitStream& s, float* value) {
  return s.ReadFloat01(value);
}

bool ScriptBitReaderMethods::ReadRadian(BitStream& s, float* value) {
  return s.ReadRadian(value);
}

bool ScriptBitReaderMethods::ReadQuaternion(BitStream& s, Quaternion* q) {
  uint32_t word = 0;
  // A failed read unpacks the word 0, so the quaternion is set either way.
  const bool ok = s.ReadBits(&word, 32);
  *q = BitStream::UnpackQuaternion(ok ? word : 0);
  return ok;
}

bool ScriptBitSerializerMethods::SerializeRplId(BitSerializer& b, int32_t* id) {
  if (b.writing) return b.stream->WriteRplId(static_cast<uint32_t>(*id));
  return ScriptBitReaderMethods::ReadRplId(*b.stream, id);
}

bool ScriptBitSerializerMethods::SerializeEntityId(BitSerializer& b, uint64_t* id) {
  if (b.writing) return b.stream->WriteVarUInt64(*id);
  return ScriptBitReaderMethods::ReadEntityId(*b.stream, id);
}

bool ScriptBitSerializerMethods::SerializeInt(BitSerializer& b, int32_t* value) {
  if (b.writing) return b.stream->WriteInt(*value);
  return ScriptBitReaderMethods::ReadInt(*b.stream, value);
}

bool ScriptBitSerializerMethods::SerializeIntRange(BitSerializer& b, int32_t* value, int32_t min,
                                                   int32_t max) {
  // Reading comes first because the value is then only an output, and checking its old content
  // would log a false error.
  if (!b.writing) return ScriptBitReaderMethods::ReadIntRange(*b.stream, value, min, max);
  CheckIntRange("ScriptBitSerializer::SerializeIntRange", *value, min, max);
  return b.stream->WriteIntRange(*value, min, max);
}

bool ScriptBitSerializerMethods::SerializeHalf(BitSerializer& b, float* value) {
  if (!b.writing) return b.stream->ReadHalf(value);
  CheckFloatRange("ScriptBitSerializer::SerializeHalf", *value, -kHalfLimit, kHalfLimit);
  return b.stream->WriteHalf(*value);
}

bool ScriptBitSerializerMethods::SerializeFloat01(BitSerializer& b, float* value) {
  if (!b.writing) return b.stream->ReadFloat01(value);
  CheckFloatRange("ScriptBitSerializer::SerializeFloat01", *value, 0.0f, 1.0f);
  return b.stream->WriteFloat01(*value);
}

bool ScriptBitSerializerMethods::SerializeRadian(BitSerializer& b, float* value) {
  return b.writing ? b.stream->WriteRadian(*value) : b.stream->ReadRadian(value);
}

bool ScriptBitSerializerMethods::SerializeQuaternion(BitSerializer& b, Quaternion* q) {
  if (!b.writing) return ScriptBitReaderMethods::ReadQuaternion(*b.stream, q);
  // The same packed word as in WriteQuaternion, so either class can read what the other wrote.
  const uint32_t word = BitStream::PackQuaternion(*q);
  return b.stream->WriteBits(&word, 32);
}

bool ScriptBitSerializerMethods::SerializeString(BitSerializer& b, DynStringBase* text) {
  if (b.writing) return b.stream->WriteString(text->c_str(), text->Length());
  // Read into a fresh string and then assigned even on failure, so the caller's old text does not
  // survive a failed read.
  DynStringBase read;
  const bool ok = b.stream->ReadString(&read);
  *text = read;
  return ok;
}

}  // namespace tsr::il
