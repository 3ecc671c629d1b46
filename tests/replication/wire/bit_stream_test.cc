/*
 * Pins the wire format of BitStream bit by bit, along with its behaviour on truncated or forged
 * input. Most tests write into an OwnedBitStream, take its bytes, and read them through a second
 * stream made by ReaderOver, comparing both the value and the number of bits consumed. Reads must
 * mirror writes in order and width, because nothing on the wire marks where a field begins. The
 * closing test covers the BitWriter and BitSerializer handles, which work on a stream they are
 * given by pointer.
 */
#include "replication/wire/bit_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "replication/wire/bit_handles.h"
#include "support/network/bit_packets.h"
#include "system/strings/dyn_string.h"

namespace tsr::il {
namespace {

using test::OwnedBitStream;
using test::ReaderOver;

TEST(BitStreamTest, GoldenBytesOfTheIntegerEncodings) {
  OwnedBitStream w;
  ASSERT_TRUE(w->WriteVarUInt(5));
  ASSERT_TRUE(w->WriteVarUInt(300));
  ASSERT_TRUE(w->WriteInt(-1));
  // 5 takes 8 bits (a 0 flag and 7 value bits). 300 takes 20: a 1 flag, 3 bits holding the byte
  // count less one, and 2 bytes. -1 takes 9: a sign bit, then the magnitude 1 as a short value. 8
  // + 20 + 9 = 37, and the unused top bits of the fifth byte stay zero.
  EXPECT_EQ(w->TellBits(), 37u);
  EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0x0A, 0xC3, 0x12, 0x50, 0x00}));

  OwnedBitStream id;
  ASSERT_TRUE(id->WriteRplId(0xFFFFFFFFu));
  // Two bits of the id go first, and the other 30 follow as a variable-length value of 1 + 3 + 32
  // bits, which makes 38.
  EXPECT_EQ(id->TellBits(), 38u);
  EXPECT_EQ(id.Bytes(), (std::vector<uint8_t>{0xDF, 0xFF, 0xFF, 0xFF, 0x0F}));

  std::vector<uint8_t> bytes = w.Bytes();
  BitStream r = ReaderOver(bytes);
  uint32_t a = 0, b = 0;
  int32_t c = 0;
  ASSERT_TRUE(r.ReadVarUInt(&a) && r.ReadVarUInt(&b) && r.ReadInt(&c));
  EXPECT_EQ(a, 5u);
  EXPECT_EQ(b, 300u);
  EXPECT_EQ(c, -1);
}

TEST(BitStreamTest, SingleBitsPackLeastSignificantFirstAndFlushByWords) {
  OwnedBitStream w;
  for (uint32_t bit : {1u, 0u, 1u}) ASSERT_TRUE(w->WriteBits(&bit, 1));
  std::vector<uint8_t> bytes = w.Bytes();
  // The first bit written lands in bit 0 and the second in bit 1, so 1, 0 reads as 1 here and all
  // three bits together give 0b101 = 5.
  EXPECT_EQ(bytes[0] & 3, 1);
  BitStream r = ReaderOver(bytes);
  uint32_t three = 0;
  ASSERT_TRUE(r.ReadBits(&three, 3));
  EXPECT_EQ(three, 5u);

  OwnedBitStream word;
  const uint64_t value = 0x1DEADBEEFull;
  // The value has 33 significant bits and only the low 32 are taken. They fill the accumulator
  // exactly, so it is flushed to the buffer and starts again from zero; a leftover bit would
  // corrupt the next write.
  ASSERT_TRUE(word->WriteBits(&value, 32));
  EXPECT_EQ(word->byte_position, 4u);
  EXPECT_EQ(word->bit_position, 0u);
  EXPECT_EQ(word->accumulator, 0u);
  ASSERT_TRUE(word->WriteBits(&value, 1));
  EXPECT_EQ(word->bit_position, 1u);
}

TEST(BitStreamTest, GrowsToPowersOfTwoUnlessFixed) {
  OwnedBitStream w;
  const uint64_t v = 0x155;
  // 9 bits need 2 bytes. The next 40 bring the total to 49 bits, or 7 bytes, which rounds up to 8.
  ASSERT_TRUE(w->WriteBits(&v, 9));
  EXPECT_EQ(w->size, 2u);
  ASSERT_TRUE(w->WriteBits(&v, 40));
  EXPECT_EQ(w->size, 8u);

  uint8_t room[1] = {};
  BitStream fixed{.size = 1, .buffer = room, .fixed = true};
  // A fixed stream cannot grow, so 9 bits in one byte are refused before any of them is stored.
  EXPECT_FALSE(fixed.WriteBits(&v, 9));
  EXPECT_EQ(fixed.TellBits(), 0u);
}

TEST(BitStreamTest, FailedReadConsumesNothingAndKeepsTheDestination) {
  std::vector<uint8_t> bytes = {0xFF};
  BitStream r = ReaderOver(bytes);
  uint32_t bit = 0;
  ASSERT_TRUE(r.ReadBits(&bit, 1));
  uint32_t kept = 0xABCD;
  // Seven bits are left and eight are asked for, so the read must not deliver a partial value.
  EXPECT_FALSE(r.ReadBits(&kept, 8));
  EXPECT_EQ(kept, 0xABCDu);
  EXPECT_EQ(r.TellBits(), 1u);
}

TEST(BitStreamTest, ReadKeepsDestinationBytesBeyondTheBits) {
  std::vector<uint8_t> bytes = {0xFF, 0xFF};
  BitStream r = ReaderOver(bytes);
  uint32_t value = 0x11223344;
  ASSERT_TRUE(r.ReadBits(&value, 7));
  // Seven one bits make 0x7F in the low byte; the upper bytes 0x112233 are not touched. Callers
  // reading a narrow field into a wider variable must therefore initialise it first.
  EXPECT_EQ(value, 0x1122337Fu);
}

// One encoding, its width on the wire, and what reading it back gives.
struct EncodingCase {
  const char* name;
  std::function<bool(BitStream&)> write;
  uint64_t bits;
  std::function<void(BitStream&)> check;
};

// Checks the width twice, after writing and after reading, since a reader that consumed a
// different number of bits would misalign every field behind it. A failed ASSERT leaves only this
// helper, so the remaining cases still run.
void CheckEncoding(const EncodingCase& c) {
  SCOPED_TRACE(c.name);
  OwnedBitStream w;
  ASSERT_TRUE(c.write(w.stream));
  EXPECT_EQ(w->TellBits(), c.bits);
  std::vector<uint8_t> bytes = w.Bytes();
  BitStream r = ReaderOver(bytes);
  c.check(r);
  EXPECT_EQ(r.TellBits(), c.bits);
}

// The returned lambda captures by value because it runs after this function's parameters are gone,
// and it returns void because ASSERT_TRUE needs that.
std::function<void(BitStream&)> ExpectUInt(uint32_t want) {
  return [want](BitStream& r) {
    uint32_t v = 0;
    ASSERT_TRUE(r.ReadVarUInt(&v));
    EXPECT_EQ(v, want);
  };
}

std::function<void(BitStream&)> ExpectRange(int32_t want, int32_t min, int32_t max) {
  return [=](BitStream& r) {
    int32_t v = 0;
    ASSERT_TRUE(r.ReadIntRange(&v, min, max));
    EXPECT_EQ(v, want);
  };
}

// Taking the reader as a member pointer lets one check serve the float01, half and radian
// encodings.
std::function<void(BitStream&)> ExpectFloat(bool (BitStream::*read)(float*), float want) {
  return [=](BitStream& r) {
    float v = 0;
    ASSERT_TRUE((r.*read)(&v));
    EXPECT_FLOAT_EQ(v, want);
  };
}

TEST(BitStreamTest, EncodingsHaveTheirWidthsAndReadBack) {
  // Angles are stored in signed steps of about pi / 127 and cut toward zero: pi / 2 is 63.5 steps
  // and becomes 63. They wrap first, so 3pi / 2 reads back as -pi / 2, and pi itself comes back as
  // -127 steps. Infinity reads as 0.
  const float pi = std::numbers::pi_v<float>;
  // Variable-length values up to 127 take 1 + 7 bits; 128 is the first to need the count field, 1
  // + 3 + 8. A range is as wide as its span requires: 0..4 takes 3 bits, an empty span still takes
  // 1, and a reversed range falls back to 32. For float01, inputs below 0 clamp to 0 and 0.999
  // rounds to 1.
  const EncodingCase cases[] = {
      {"var 127", [](BitStream& s) { return s.WriteVarUInt(127); }, 8, ExpectUInt(127)},
      {"var 128", [](BitStream& s) { return s.WriteVarUInt(128); }, 12, ExpectUInt(128)},
      {"var max", [](BitStream& s) { return s.WriteVarUInt(0xFFFFFFFFu); }, 36,
       ExpectUInt(0xFFFFFFFFu)},
      {"int min", [](BitStream& s) { return s.WriteInt(std::numeric_limits<int32_t>::min()); }, 37,
       [](BitStream& r) {
         // The magnitude 0x80000000 has no positive int32_t, so this catches a negation done in
         // signed arithmetic. It costs a sign bit plus the full 36.
         int32_t v = 0;
         ASSERT_TRUE(r.ReadInt(&v));
         EXPECT_EQ(v, std::numeric_limits<int32_t>::min());
       }},
      {"entity id", [](BitStream& s) { return s.WriteVarUInt64(0xE000000000000123ull); },
       3 + 1 + 3 + 16,
       [](BitStream& r) {
         // The top three bits travel on their own, which keeps the rest, 0x123, down to two bytes
         // although the id is a huge number.
         uint64_t v = 0;
         ASSERT_TRUE(r.ReadVarUInt64(&v));
         EXPECT_EQ(v, 0xE000000000000123ull);
       }},
      {"entity id max", [](BitStream& s) { return s.WriteVarUInt64(~0ull); }, 3 + 1 + 3 + 64,
       [](BitStream& r) {
         // The remaining 61 bits are all ones and need eight bytes, the largest count the 3-bit
         // field can express.
         uint64_t v = 0;
         ASSERT_TRUE(r.ReadVarUInt64(&v));
         EXPECT_EQ(v, ~0ull);
       }},
      {"range min=max", [](BitStream& s) { return s.WriteIntRange(7, 7, 7); }, 1,
       ExpectRange(7, 7, 7)},
      {"range 0..4", [](BitStream& s) { return s.WriteIntRange(4, 0, 4); }, 3,
       ExpectRange(4, 0, 4)},
      {"range max<min", [](BitStream& s) { return s.WriteIntRange(-5, 10, 0); }, 32,
       ExpectRange(-5, 10, 0)},
      {"float01 1.0", [](BitStream& s) { return s.WriteFloat01(1.0f); }, 8,
       ExpectFloat(&BitStream::ReadFloat01, 1.0f)},
      {"float01 0.5", [](BitStream& s) { return s.WriteFloat01(0.5f); }, 8,
       ExpectFloat(&BitStream::ReadFloat01, 0.5f)},
      {"float01 0.999", [](BitStream& s) { return s.WriteFloat01(0.999f); }, 8,
       ExpectFloat(&BitStream::ReadFloat01, 1.0f)},
      {"float01 -0.5", [](BitStream& s) { return s.WriteFloat01(-0.5f); }, 8,
       ExpectFloat(&BitStream::ReadFloat01, 0.0f)},
      {"half 65504", [](BitStream& s) { return s.WriteHalf(65504.0f); }, 16,
       ExpectFloat(&BitStream::ReadHalf, 65504.0f)},
      {"radian pi", [pi](BitStream& s) { return s.WriteRadian(pi); }, 8,
       ExpectFloat(&BitStream::ReadRadian, -127 * 0.02473695f)},
      {"radian pi/2", [pi](BitStream& s) { return s.WriteRadian(pi / 2); }, 8,
       ExpectFloat(&BitStream::ReadRadian, 63 * 0.02473695f)},
      {"radian -pi/2", [pi](BitStream& s) { return s.WriteRadian(-pi / 2); }, 8,
       ExpectFloat(&BitStream::ReadRadian, -63 * 0.02473695f)},
      {"radian 3pi/2", [pi](BitStream& s) { return s.WriteRadian(3 * pi / 2); }, 8,
       ExpectFloat(&BitStream::ReadRadian, -63 * 0.02473695f)},
      {"radian 2pi", [pi](BitStream& s) { return s.WriteRadian(2 * pi); }, 8,
       ExpectFloat(&BitStream::ReadRadian, 0.0f)},
      {"radian inf", [](BitStream& s) { return s.WriteRadian(INFINITY); }, 8,
       ExpectFloat(&BitStream::ReadRadian, 0.0f)},
  };
  for (const EncodingCase& c : cases) CheckEncoding(c);
}

TEST(BitStreamTest, VarUIntAnnouncingFiveBytesIsRefused) {
  OwnedBitStream w;
  // The field holds the count less one, so 4 means five bytes, more than a uint32_t can take. The
  // 64 payload bits that follow exceed the 40 announced, so the refusal cannot come from running
  // out of data.
  const uint32_t flag = 1, count = 4, payload = 0;
  w->WriteBits(&flag, 1);
  w->WriteBits(&count, 3);
  for (int i = 0; i < 2; ++i) w->WriteBits(&payload, 32);
  std::vector<uint8_t> bytes = w.Bytes();
  BitStream r = ReaderOver(bytes);
  uint32_t v = 0;
  EXPECT_FALSE(r.ReadVarUInt(&v));
}

TEST(BitStreamTest, HalfBitsFollowTruncationAndSpecialValues) {
  const struct {
    float value;
    uint16_t half;
  } cases[] = {{65504.0f, 0x7BFF}, {1e-8f, 0},          {-1e-8f, 0},
               {70000.0f, 0x7C00}, {-70000.0f, 0xFC00}, {INFINITY, 0x7C00},
               {1.0f, 0x3C00},     {-2.0f, 0xC000},     {0x1p-24f, 0x0001}};
  // 65504 is the largest finite half and 2^-24 the smallest positive one. Values above the range
  // become infinity with their sign, while tiny ones become plain 0, even from a negative input.
  for (const auto& c : cases) EXPECT_EQ(FloatToHalfBits(c.value), c.half) << c.value;
  // NaN never equals itself, so it is tested by class and not by its bits.
  EXPECT_TRUE(
      std::isnan(HalfBitsToFloat(FloatToHalfBits(std::numeric_limits<float>::quiet_NaN()))));
  EXPECT_TRUE(std::isinf(HalfBitsToFloat(0x7C00)));
  EXPECT_EQ(HalfBitsToFloat(0x0001), 0x1p-24f);
}

TEST(BitStreamTest, QuaternionPacksSmallestThree) {
  const uint32_t identity = BitStream::PackQuaternion({0, 0, 0, 1});
  // The low two bits name the dropped component, here w as index 3. The other three follow as
  // 10-bit fields, where zero maps to 512.
  EXPECT_EQ(identity & 3, 3u);
  for (int field = 0; field < 3; ++field) EXPECT_EQ((identity >> (2 + 10 * field)) & 0x3FF, 512u);
  const Quaternion back = BitStream::UnpackQuaternion(identity);
  EXPECT_NEAR(back.w, 1.0f, 1e-5f);
  // Zero is not exactly representable: 512 / 1023 of the span from -0.7071 to 0.7071 is 0.00069.
  EXPECT_NEAR(back.x, 0.00069f, 1e-4f);

  // A negative largest component flips the sign of all of them.
  const Quaternion q = BitStream::UnpackQuaternion(BitStream::PackQuaternion({0.8f, 0, -0.6f, 0}));
  // One field step is about 1.4142 / 1023 = 0.0014, so the tolerance is slightly more than a step.
  EXPECT_NEAR(q.x, 0.8f, 2e-3f);
  EXPECT_NEAR(q.z, -0.6f, 2e-3f);
}

TEST(BitStreamTest, CraftedQuaternionFieldsStayFinite) {
  // Every field at its top: the three squares add to 1.5, more than the unit the dropped
  // component is computed from.
  const Quaternion q = BitStream::UnpackQuaternion(0xFFFFFFFFu);
  // Without a guard, the dropped component would be the square root of 1 - 1.5, which is NaN.
  for (float v : {q.x, q.y, q.z, q.w}) EXPECT_TRUE(std::isfinite(v));
  // Unit length also means the fields were scaled down, since three values of 0.7071 already
  // exceed it.
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
}

std::string RoundTripString(const std::string& text, uint64_t* bits, uint32_t* form) {
  OwnedBitStream w;
  EXPECT_TRUE(w->WriteString(text.data(), static_cast<uint32_t>(text.size())));
  *bits = w->TellBits();
  std::vector<uint8_t> bytes = w.Bytes();
  BitStream peek = ReaderOver(bytes);
  uint32_t n = 0;
  *form = 0;
  // An empty string ends after its length and has no form field, so reading on would leave the
  // packet's real content. The peek uses its own stream to keep the real read starting at bit 0.
  if (peek.ReadVarUInt(&n) && n > 0) peek.ReadVarUInt(form);
  BitStream r = ReaderOver(bytes);
  DynStringBase out("stale");
  EXPECT_TRUE(r.ReadString(&out));
  EXPECT_EQ(r.TellBits(), *bits);
  return std::string(out.sv());
}

TEST(BitStreamTest, StringsChooseRawOrCompressed) {
  uint64_t bits = 0;
  uint32_t form = 0;
  EXPECT_EQ(RoundTripString("", &bits, &form), "");
  EXPECT_EQ(bits, 8u);
  EXPECT_EQ(RoundTripString("abcdefghij", &bits, &form), "abcdefghij");
  EXPECT_EQ(form, 0u);
  // 8 bits of length, 8 of form and ten raw bytes. The 2000 repeated characters below would take
  // 16000 bits raw, so they go out compressed.
  EXPECT_EQ(bits, 8u + 8u + 80u);
  const std::string run(2000, 'a');
  EXPECT_EQ(RoundTripString(run, &bits, &form), run);
  EXPECT_EQ(form, 1u);
  EXPECT_LT(bits, 200u);
}

// A string header followed by `payload_bytes` zero bytes.
std::vector<uint8_t> StringPacket(uint32_t length, uint32_t form, uint32_t compressed_size,
                                  size_t payload_bytes) {
  OwnedBitStream w;
  w->WriteVarUInt(length);
  w->WriteVarUInt(form);
  // Raw strings have no compressed size on the wire, so the argument is ignored for form 0.
  if (form == 1) w->WriteVarUInt(compressed_size);
  const uint8_t zero = 0;
  for (size_t i = 0; i < payload_bytes; ++i) w->WriteBits(&zero, 8);
  return w.Bytes();
}

TEST(BitStreamTest, HostileStringHeadersFailBeforeAllocating) {
  // Refused before the target is sized: it keeps its text.
  const struct {
    const char* name;
    std::vector<uint8_t> packet;
    // True where the header alone gives the packet away. 60 compressed bytes exceed LZ4's bound
    // for 20 (20 + 0 + 16 = 36), and 2 bytes cannot expand to 512 KiB. The malformed block passes
    // those checks and fails only while decompressing, when the target has already been resized.
    bool target_kept;
  } cases[] = {
      {"raw length near 4 GiB", StringPacket(0xFFFFFFFFu, 0, 0, 8), true},
      {"raw 64 MiB in a short packet", StringPacket(1u << 26, 0, 0, 8), true},
      {"raw length past the packet", StringPacket(100, 0, 0, 99), true},
      {"compressed size past the packet", StringPacket(64, 1, 50, 49), true},
      {"compressed size beyond LZ4's bound", StringPacket(20, 1, 60, 60), true},
      {"length beyond what the block can expand to", StringPacket(1u << 19, 1, 2, 2), true},
      {"malformed block", StringPacket(64, 1, 4, 4), false},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = c.packet;
    BitStream r = ReaderOver(bytes);
    DynStringBase out("kept");
    EXPECT_FALSE(r.ReadString(&out)) << c.name;
    if (c.target_kept) {
      EXPECT_EQ(out.sv(), "kept") << c.name;
    }
  }
}

// What the reader refuses the writer refuses too, writing nothing: raw (no match to compress)
// and compressible text, at the cap and one byte past it.
TEST(BitStreamTest, StringsPastTheReadersCapAreNotWritten) {
  std::string noise(kMaxWireStringLength + 1, ' ');
  // A fixed seed makes the noise the same on every run. Unsigned overflow wraps by definition, and
  // the top byte is used because the low bits of such a generator repeat quickly.
  uint32_t seed = 1;
  for (char& c : noise) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>('!' + (seed >> 24) % 90);
  }
  const std::string run(kMaxWireStringLength + 1, 'a');
  const std::string* texts[] = {&noise, &run};
  for (const std::string* text : texts) {
    OwnedBitStream w;
    EXPECT_FALSE(w->WriteString(text->data(), static_cast<uint32_t>(text->size())));
    // The refusal left no bits behind, so the same stream can take the accepted string next and be
    // read from its start.
    EXPECT_EQ(w->TellBits(), 0u);
    EXPECT_TRUE(w->WriteString(text->data(), kMaxWireStringLength));
    std::vector<uint8_t> bytes = w.Bytes();
    BitStream r = ReaderOver(bytes);
    DynStringBase back;
    ASSERT_TRUE(r.ReadString(&back));
    EXPECT_EQ(back.sv(), std::string_view(*text).substr(0, kMaxWireStringLength));
  }
}

TEST(BitStreamTest, WriterCountsBytesInSixtyFourBits) {
  // A fixed stream claiming 1 GiB: the byte count of a write just past 512 MiB must not wrap to
  // a small number and pass the size check on a 32-bit count.
  uint8_t room[8] = {};
  // 0x20000000 bytes are 2^32 bits, which is 0 in 32 bits. A wrapped total would seem to fit the
  // 8-byte size, and the write would land far outside `room`.
  BitStream s{.size = 8, .buffer = room, .byte_position = 0x20000000, .fixed = true};
  const uint32_t v = 1;
  EXPECT_FALSE(s.WriteBits(&v, 1));
}

TEST(BitHandlesTest, WriterRefusesWritesPastItsLimit) {
  OwnedBitStream w;
  BitWriter writer{&w.stream, 40};
  const uint64_t v = ~0ull;
  EXPECT_TRUE(writer.WriteBitsChecked(&v, 32));
  // 32 + 9 = 41 exceeds the limit of 40. The refused write uses up nothing, so the next 8 bits
  // still fit exactly.
  EXPECT_FALSE(writer.WriteBitsChecked(&v, 9));
  EXPECT_TRUE(writer.WriteBitsChecked(&v, 8));
  EXPECT_EQ(writer.TellBits(), 40u);

  BitSerializer out{&w.stream, true};
  uint32_t value = 3;
  // The limit belongs to the writer handle, not to the stream: this serializer appends bits 40 and
  // 41 to the same stream.
  ASSERT_TRUE(out.SerializeBits(&value, 2));
  std::vector<uint8_t> bytes = w.Bytes();
  BitStream r = ReaderOver(bytes);
  BitSerializer in{&r, false};
  uint64_t skipped = 0;
  uint32_t back = 0;
  // The reader has to step over the writer's 40 bits first, and they need a 64-bit destination.
  ASSERT_TRUE(in.SerializeBits(&skipped, 40) && in.SerializeBits(&back, 2));
  EXPECT_EQ(back, 3u);
}

}  // namespace
}  // namespace tsr::il
