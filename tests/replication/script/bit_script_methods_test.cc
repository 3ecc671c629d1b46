/*
 * Exercises the packet routines behind the script classes directly from C++, without a script
 * module. Values are written to an OwnedBitStream, its bytes are taken out, and a reading stream
 * over them is passed to the serializer routines, which serve both directions according to their
 * flag. Reads have to repeat the order and ranges of the writes, because a value is found by its
 * position alone. The other tests pin the edges: capped widths, a writer's bit limit, inputs
 * outside their range, and what a variable holds after a failed read.
 */
#include "replication/script/bit_script_methods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/network/bit_packets.h"
#include "support/process/capture_log.h"
#include "system/strings/dyn_string.h"

namespace tsr::il {
namespace {

using test::OwnedBitStream;
using test::ReaderOver;

TEST(BitScriptMethodsTest, GenericValuesTakeTheirWidth) {
  const struct {
    BitValueKind kind;
    int32_t requested;
    // Affects Write and Read alone: a wide int may use the 40 bits it asks for, otherwise it is
    // capped at 32. SerializeBits has no such choice.
    bool wide;
    // The two families differ for some kinds. A bool asked for with 20 bits moves 1 through Write
    // and Read but 20 through Serialize, so one side of a packet cannot use one family and the
    // other side the other. A negative request moves nothing in either.
    uint32_t write_read;
    uint32_t serialize;
  } cases[] = {
      {BitValueKind::kInt, 40, false, 32, 32}, {BitValueKind::kInt, 40, true, 40, 32},
      {BitValueKind::kBool, 20, false, 1, 20}, {BitValueKind::kVector, 200, false, 96, 96},
      {BitValueKind::kFloat, 7, false, 7, 7},  {BitValueKind::kInt, -3, false, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteReadBits(c.kind, c.requested, c.wide), c.write_read) << c.requested;
    EXPECT_EQ(SerializeBits(c.kind, c.requested), c.serialize) << c.requested;
  }
}

TEST(BitScriptMethodsTest, WriterSkipsWhatWouldPassItsLimit) {
  OwnedBitStream packet;
  const uint64_t filler = 0;
  packet->WriteBits(&filler, 12);
  BitWriter w{&packet.stream, 32};
  // 20 bits left: an int that needs only 9 is still refused, as the writer asks for 32.
  ScriptBitWriterMethods::WriteInt(w, 1);
  // Returns nothing, so a skipped write shows only in the position, which has to stay at 12.
  ScriptBitWriterMethods::WriteRplId(w, 1);
  EXPECT_FALSE(ScriptBitWriterMethods::WriteResourceId(w, 1));
  EXPECT_EQ(packet->TellBits(), 12u);
  // A range of 32 bits and a string of 96 pass the limit too.
  ScriptBitWriterMethods::WriteIntRange(w, 5, 10, 0);
  EXPECT_FALSE(ScriptBitWriterMethods::WriteString(w, "abcdefghij", 10));
  EXPECT_EQ(packet->TellBits(), 12u);
  // A refused write does not block later ones that fit: the range 0 to 7 takes 3 bits and the
  // empty string 8, ending at 23 of the 32 allowed.
  ScriptBitWriterMethods::WriteIntRange(w, 3, 0, 7);
  EXPECT_TRUE(ScriptBitWriterMethods::WriteString(w, "", 0));
  EXPECT_EQ(packet->TellBits(), 12u + 3 + 8);
}

TEST(BitScriptMethodsTest, WrittenStringReadsBack) {
  OwnedBitStream packet;
  BitWriter w{&packet.stream, 4096};
  // 300 characters are more than a single byte can count, so the stored length is tested beyond
  // 255.
  const std::string run(300, 'x');
  ASSERT_TRUE(ScriptBitWriterMethods::WriteString(w, run.data(), 300));
  std::vector<uint8_t> bytes = packet.Bytes();
  BitStream r = ReaderOver(bytes);
  BitSerializer in{&r, false};
  DynStringBase text;
  // Written by the writer's routine and read by the serializer's, so the two must agree on the
  // string format.
  ASSERT_TRUE(ScriptBitSerializerMethods::SerializeString(in, &text));
  EXPECT_EQ(text.sv(), run);
}

TEST(BitScriptMethodsTest, OutOfRangeInputsAreLoggedAndStillWritten) {
  OwnedBitStream packet;
  BitSerializer out{&packet.stream, true};
  int32_t value = 5;
  // The largest finite half float is 65504, so this value is out of range and has to be logged.
  float half = 70000.0f;
  const std::string log = test::CaptureLog([&] {
    EXPECT_TRUE(ScriptBitSerializerMethods::SerializeIntRange(out, &value, 0, 3));
    EXPECT_TRUE(ScriptBitSerializerMethods::SerializeHalf(out, &half));
  });
  EXPECT_NE(
      log.find("ScriptBitSerializer::SerializeIntRange: Wrong input. Value: 5, min: 0, max: 3"),
      std::string::npos);
  EXPECT_NE(log.find("ScriptBitSerializer::SerializeHalf: Wrong input."), std::string::npos);
  std::vector<uint8_t> bytes = packet.Bytes();
  // Both bad inputs still take their full width, 2 bits for the range 0 to 3 and 16 for the half.
  // The low two bits of 5 are 01, which is the 1 found in the first byte.
  EXPECT_EQ(packet->TellBits(), 2u + 16);
  EXPECT_EQ(bytes[0] & 3, 1);
}

TEST(BitScriptMethodsTest, FailedReadsLeaveWhatTheScriptExpects) {
  std::vector<uint8_t> empty;
  BitStream r = ReaderOver(empty);
  // Starting at 77 shows that a failed id or range read actively stores 0, whereas the half float
  // below keeps its 2.5.
  int32_t id = 77, range = 77;
  float half = 2.5f;
  Quaternion q{1, 1, 1, 1};
  EXPECT_FALSE(ScriptBitReaderMethods::ReadRplId(r, &id));
  EXPECT_FALSE(ScriptBitReaderMethods::ReadIntRange(r, &range, 10, 20));
  EXPECT_FALSE(ScriptBitReaderMethods::ReadHalf(r, &half));
  EXPECT_FALSE(ScriptBitReaderMethods::ReadQuaternion(r, &q));
  EXPECT_EQ(id, 0);
  EXPECT_EQ(range, 0);
  EXPECT_EQ(half, 2.5f);
  const Quaternion cleared = BitStream::UnpackQuaternion(0);
  EXPECT_EQ(q.x, cleared.x);
  EXPECT_EQ(q.w, cleared.w);
}

TEST(BitScriptMethodsTest, SerializerRoundTripsEveryScalar) {
  OwnedBitStream packet;
  BitSerializer out{&packet.stream, true};
  int32_t id = 0x40000005, i = -77, range = 42;
  // Bits are set at both ends of the 64, so an id cut to 32 bits would not compare equal.
  uint64_t entity = 0x2000000000000001ull;
  float radian = 1.5f;
  ASSERT_TRUE(ScriptBitSerializerMethods::SerializeRplId(out, &id));
  ASSERT_TRUE(ScriptBitSerializerMethods::SerializeEntityId(out, &entity));
  ASSERT_TRUE(ScriptBitSerializerMethods::SerializeInt(out, &i));
  ASSERT_TRUE(ScriptBitSerializerMethods::SerializeIntRange(out, &range, 0, 100));
  ASSERT_TRUE(ScriptBitSerializerMethods::SerializeRadian(out, &radian));
  std::vector<uint8_t> bytes = packet.Bytes();
  BitStream r = ReaderOver(bytes);
  BitSerializer in{&r, false};
  int32_t id2 = 0, i2 = 0, range2 = 0;
  uint64_t entity2 = 0;
  float radian2 = 0;
  ASSERT_TRUE(ScriptBitSerializerMethods::SerializeRplId(in, &id2));
  ASSERT_TRUE(ScriptBitSerializerMethods::SerializeEntityId(in, &entity2));
  ASSERT_TRUE(ScriptBitSerializerMethods::SerializeInt(in, &i2));
  ASSERT_TRUE(ScriptBitSerializerMethods::SerializeIntRange(in, &range2, 0, 100));
  ASSERT_TRUE(ScriptBitSerializerMethods::SerializeRadian(in, &radian2));
  EXPECT_EQ(id2, id);
  EXPECT_EQ(entity2, entity);
  EXPECT_EQ(i2, i);
  EXPECT_EQ(range2, range);
  // The angle is the one value here that loses precision on the way; the others must match
  // exactly.
  EXPECT_NEAR(radian2, radian, 0.025f);
}

}  // namespace
}  // namespace tsr::il
