/*
 * Exercises the byte cursor over a Snapshot and the string helpers built on it. A writer and a
 * reader are separate serializers that share one Snapshot but keep their own positions, so a test
 * fills the snapshot first and then opens a reader at 0. Strings are stored as a 32-bit length
 * followed by their bytes. The last tests move such strings through a bit packet, with
 * PacketSnapSerializer doing the transfer.
 */
#include "replication/script/snap_serializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "replication/script/snap_strings.h"
#include "support/network/bit_packets.h"
#include "support/process/capture_log.h"
#include "system/memory/memory.h"
#include "system/strings/dyn_string.h"

namespace tsr::il {
namespace {

using test::OwnedBitStream;
using test::ReaderOver;

TEST(SnapSerializerTest, WriterGrowsAndSeekStopsAtSizeOrCapacity) {
  Snapshot snapshot(16);
  SnapSerializer writer(&snapshot, true);
  uint8_t bytes[20] = {1, 2, 3};
  // 20 bytes do not fit in 16, so the block doubles to 32 while the size counts the 20 written.
  // That gap separates the two seek limits: a writer stops at the capacity, a reader at the size.
  ASSERT_TRUE(writer.SerializeBytes(bytes, 20));
  EXPECT_EQ(snapshot.capacity(), 32u);
  EXPECT_EQ(snapshot.size(), 20u);
  EXPECT_EQ(writer.Seek(100), 32u);

  SnapSerializer reader(&snapshot, false);
  EXPECT_EQ(reader.Seek(100), 20u);
  EXPECT_EQ(reader.Seek(18), 18u);
  uint32_t word = 0x55;
  // 18 + 4 runs past the 20 written bytes, so the read is refused whole: the two bytes that remain
  // are not copied and the cursor stays.
  EXPECT_FALSE(reader.SerializeBytes(&word, 4));
  EXPECT_EQ(reader.Tell(), 18u);
  EXPECT_EQ(word, 0x55u);
}

TEST(SnapSerializerTest, RefusedCapacitiesGiveAnEmptySnapshot) {
  for (int64_t capacity : {int64_t{-1}, int64_t{-2147483647}, int64_t{1} << 40}) {
    Snapshot snapshot(capacity);
    EXPECT_EQ(snapshot.capacity(), 0u) << capacity;
    SnapSerializer writer(&snapshot, true);
    uint32_t v = 7;
    // A snapshot left at capacity 0 is still usable: the first write grows it to the 4 bytes it
    // needs.
    EXPECT_TRUE(writer.SerializeBytes(&v, 4)) << capacity;
    EXPECT_EQ(snapshot.capacity(), 4u) << capacity;
  }
}

TEST(SnapSerializerTest, ComparisonsSeeOnlyWrittenBytes) {
  // Capacity 64, 4 bytes written: a comparison of 8 bytes would reach bytes nobody wrote.
  Snapshot snapshot(64);
  SnapSerializer writer(&snapshot, true);
  const uint32_t v = 9;
  ASSERT_TRUE(writer.SerializeBytes(const_cast<uint32_t*>(&v), 4));
  SnapSerializer reader(&snapshot, false);
  // As 64 bits on a little-endian machine, 9 is the written word followed by four zero bytes, so a
  // compare that ran on into zeroed spare capacity would match.
  const uint64_t zeros = 9;
  EXPECT_FALSE(reader.CompareBytes(&zeros, 8));
  EXPECT_EQ(reader.Tell(), 0u);
  EXPECT_TRUE(reader.CompareBytes(&v, 4));
  EXPECT_EQ(reader.Tell(), 4u);

  SnapSerializer first(&snapshot, false);
  SnapSerializer second(&snapshot, false);
  EXPECT_FALSE(first.CompareWith(second, 8));
  // A match advances both cursors, and the refused compare before it moved neither.
  EXPECT_TRUE(first.CompareWith(second, 4));
  EXPECT_EQ(second.Tell(), 4u);
}

TEST(SnapSerializerTest, StringsRoundTripAndCompare) {
  Snapshot a(8), b(8);
  SnapSerializer wa(&a, true), wb(&b, true);
  ASSERT_TRUE(wa.WriteString("abc", 3));
  ASSERT_TRUE(wa.WriteString("", 0));
  ASSERT_TRUE(wb.WriteString("abd", 3));
  // (4 + 3) + (4 + 0): an empty string still costs its length field.
  EXPECT_EQ(a.size(), 11u);

  SnapSerializer ra(&a, false), rb(&b, false);
  EXPECT_FALSE(CompareSnapStrings(ra, rb));
  // The mismatch consumed the stored string, 4 + 3 bytes, so the cursor now stands on the empty
  // one.
  EXPECT_EQ(ra.Tell(), 7u);
  EXPECT_TRUE(CompareSnapString(ra, "", 0));
  EXPECT_EQ(ra.Tell(), 11u);

  SnapSerializer again(&a, false);
  DynStringBase text("old");
  SerializeSnapString(again, &text);
  EXPECT_EQ(text.sv(), "abc");
}

TEST(SnapSerializerTest, StoredLengthBeyondTheBytesLeavesTheTargetEmpty) {
  Snapshot snapshot(8);
  SnapSerializer writer(&snapshot, true);
  const uint32_t huge = 1u << 28;
  ASSERT_TRUE(writer.SerializeBytes(const_cast<uint32_t*>(&huge), 4));
  SnapSerializer reader(&snapshot, false);
  DynStringBase text("old");
  const int64_t heap_before = GetHeapByteCount();
  EXPECT_FALSE(reader.ReadString(&text));
  // Nothing was sized for the 256 MiB the length claims.
  EXPECT_LT(GetHeapByteCount() - heap_before, int64_t{1} << 20);
  // The old text is gone as well: a failed read does not keep the target's content.
  EXPECT_EQ(text.Length(), 0u);
}

TEST(SnapSerializerTest, PlainSerializerMovesNoPacketBytes) {
  Snapshot snapshot(8);
  SnapSerializer writer(&snapshot, true);
  writer.WriteString("hi", 2);
  SnapSerializer reader(&snapshot, false);
  OwnedBitStream packet;
  BitSerializer bits{&packet.stream, true};
  const std::string log = test::CaptureLog([&] { EncodeSnapString(reader, bits); });
  EXPECT_NE(log.find("Couldn't write string data to packet."), std::string::npos);
}

TEST(SnapSerializerTest, PacketSerializerCarriesStringsThroughAPacket) {
  Snapshot source(8);
  SnapSerializer writer(&source, true);
  writer.WriteString("replicate me", 12);

  OwnedBitStream packet;
  BitSerializer out{&packet.stream, true};
  PacketSnapSerializer from(&source, false);
  EncodeSnapString(from, out);
  EXPECT_EQ(packet->TellBits(), 32u + 12 * 8);

  std::vector<uint8_t> bytes = packet.Bytes();
  BitStream in_stream = ReaderOver(bytes);
  BitSerializer in{&in_stream, false};
  // Smaller than the 4 + 12 bytes the string takes, so decoding has to grow it.
  Snapshot target(4);
  PacketSnapSerializer into(&target, true);
  DecodeSnapString(into, in);
  SnapSerializer check(&target, false);
  EXPECT_TRUE(CompareSnapString(check, "replicate me", 12));
}

TEST(SnapSerializerTest, HostileLengthInAPacketDoesNotGrowTheSnapshot) {
  // A 32-bit length of 0x7FFFFFFF followed by four bytes.
  std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
  BitStream in_stream = ReaderOver(bytes);
  BitSerializer in{&in_stream, false};
  Snapshot target(4);
  PacketSnapSerializer into(&target, true);
  const std::string log = test::CaptureLog([&] { DecodeSnapString(into, in); });
  EXPECT_NE(log.find("Couldn't write string data to snapshot."), std::string::npos);
  EXPECT_EQ(target.capacity(), 4u);
  // Four bytes hold no more than the length field, so none of the payload was added.
  EXPECT_EQ(target.size(), 4u);
}

}  // namespace
}  // namespace tsr::il
