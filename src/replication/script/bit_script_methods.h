#pragma once
// What the script classes ScriptBitWriter, ScriptBitReader and ScriptBitSerializer do with their
// handles, apart from reading script arguments: the writer's limit rules, the range checks
// logged before a write, and what a failed read leaves in its value. The natives call these.

#include <cstdint>

#include "replication/wire/bit_handles.h"

namespace tsr {
class DynStringBase;
}

namespace tsr::il {

// Script value kinds the generic Write, Read and Serialize accept.
enum class BitValueKind : uint8_t { kBool = 1, kInt = 2, kFloat = 3, kVector = 4 };

// Bits Write and Read move for a requested count: 1 for a bool, at most 32 for ints (64 for a
// wide int) and floats, 96 for vectors. A negative request moves nothing.
uint32_t WriteReadBits(BitValueKind kind, int32_t requested, bool wide_int);
// The same for Serialize, which caps every scalar at 32 bits.
uint32_t SerializeBits(BitValueKind kind, int32_t requested);

struct ScriptBitWriterMethods {
  static void WriteRplId(BitWriter& w, uint32_t id);
  static void WriteEntityId(BitWriter& w, uint64_t id);
  static void WriteInt(BitWriter& w, int32_t value);
  static void WriteIntRange(BitWriter& w, int32_t value, int32_t min, int32_t max);
  static void WriteHalf(BitWriter& w, float value);
  static void WriteFloat01(BitWriter& w, float value);
  static void WriteRadian(BitWriter& w, float value);
  static void WriteQuaternion(BitWriter& w, const Quaternion& q);
  static bool WriteResourceId(BitWriter& w, uint64_t id);
  // False, writing nothing, when the encoded string would pass the limit.
  static bool WriteString(BitWriter& w, const char* text, uint32_t length);
};

// Reads whose value on failure the script sees: 0 for ids and ints, unchanged for floats, the
// cleared word's decoding for quaternions.
struct ScriptBitReaderMethods {
  static bool ReadRplId(BitStream& s, int32_t* id);
  static bool ReadEntityId(BitStream& s, uint64_t* id);
  static bool ReadInt(BitStream& s, int32_t* value);
  // Cleared first; min is added only on success.
  static bool ReadIntRange(BitStream& s, int32_t* value, int32_t min, int32_t max);
  static bool ReadHalf(BitStream& s, float* value);
  static bool ReadFloat01(BitStream& s, float* value);
  static bool ReadRadian(BitStream& s, float* value);
  static bool ReadQuaternion(BitStream& s, Quaternion* q);
};

// One code path in both directions; writing logs the range checks first.
struct ScriptBitSerializerMethods {
  static bool SerializeRplId(BitSerializer& b, int32_t* id);
  static bool SerializeEntityId(BitSerializer& b, uint64_t* id);
  static bool SerializeInt(BitSerializer& b, int32_t* value);
  static bool SerializeIntRange(BitSerializer& b, int32_t* value, int32_t min, int32_t max);
  static bool SerializeHalf(BitSerializer& b, float* value);
  static bool SerializeFloat01(BitSerializer& b, float* value);
  static bool SerializeRadian(BitSerializer& b, float* value);
  static bool SerializeQuaternion(BitSerializer& b, Quaternion* q);
  static bool SerializeString(BitSerializer& b, DynStringBase* text);
};

}  // namespace tsr::il
