// The server statistics' members through their layout: state buffer to packet and back, and
// counts that claim more records than the buffer or packet holds.

#include "replication/layouts/server_stats_members.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "replication/layouts/layout_registry.h"
#include "replication/service/replication_items.h"
#include "support/network/bit_packets.h"
#include "system/memory/memory.h"

namespace tsr::il {
namespace {

using test::OwnedBitStream;
using test::ReaderOver;

// Member offsets count from the BaseItem part of the object, so the pointer is converted to that
// base before the offset is added.
void* MemberOf(RplServerStats& stats, const ComposedMember& member) {
  return reinterpret_cast<char*>(static_cast<BaseItem*>(&stats)) + member.offset;
}

TEST(ServerStatsMembersTest, MembersSitAtTheirLayoutOffsets) {
  RplServerStats stats;
  const auto* base = reinterpret_cast<const char*>(static_cast<BaseItem*>(&stats));
  // A field added, resized or moved ahead of these members shifts the offsets and fails here.
  EXPECT_EQ(reinterpret_cast<const char*>(&stats.m_Snap) - base, 12);
  EXPECT_EQ(reinterpret_cast<const char*>(&stats.m_Peak) - base, 60);
  EXPECT_EQ(reinterpret_cast<const char*>(&stats.m_ConnectionStats) - base, 112);
}

TEST(ServerStatsMembersTest, ThreeConnectionRecordsSurviveSaveEncodeDecodeLoad) {
  RplServerStats server;
  server.m_Snap.values[0] = 42;
  server.m_Peak.marker = 5;
  // The memory comes back raw, so the loop assigns a fresh record to each slot before setting its
  // fields.
  server.m_ConnectionStats.items =
      static_cast<ConnectionStatsEntry*>(MemAlloc(3 * sizeof(ConnectionStatsEntry)));
  server.m_ConnectionStats.capacity = server.m_ConnectionStats.count = 3;
  for (uint32_t i = 0; i < 3; ++i) {
    server.m_ConnectionStats.items[i] = ConnectionStatsEntry();
    server.m_ConnectionStats.items[i].connection = static_cast<int32_t>(i);
    // The records carry 100, 101 and 102, so swapped or repeated records would not pass unnoticed.
    server.m_ConnectionStats.items[i].values[18] = 100 + i;
  }
  const ComposedLayout* layout = GetLayoutRegistry().GetComposedLayout(&server);
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(layout->members.size(), 3u);

  // The data goes from object to state buffer, to packet, to a second buffer and to a second
  // object. A cursor made with true writes and one made with false reads. Each pass visits the
  // members in layout order, because a reader must consume the data in the order in which it was
  // written.
  StateBuffer sent;
  StateBufferCursor save(&sent, true);
  for (const ComposedMember& m : layout->members) {
    ASSERT_TRUE(m.functions.save(MemberOf(server, m), save)) << m.name;
  }
  OwnedBitStream packet;
  BitSerializer out{&packet.stream, true};
  StateBufferCursor encode(&sent, false);
  for (const ComposedMember& m : layout->members) ASSERT_TRUE(m.functions.encode(encode, out));

  std::vector<uint8_t> bytes = packet.Bytes();
  BitStream in_stream = ReaderOver(bytes);
  BitSerializer in{&in_stream, false};
  StateBuffer received;
  StateBufferCursor decode(&received, true);
  for (const ComposedMember& m : layout->members) ASSERT_TRUE(m.functions.decode(in, decode));
  EXPECT_EQ(received.size, sent.size);
  // Byte equality of the two buffers shows that the packet step lost nothing, before loading is
  // tested.
  EXPECT_EQ(std::memcmp(received.data, sent.data, sent.size), 0);

  RplServerStats client;
  StateBufferCursor load(&received, false);
  for (const ComposedMember& m : layout->members) {
    ASSERT_TRUE(m.functions.load(load, MemberOf(client, m))) << m.name;
  }
  EXPECT_EQ(client.m_Snap.values[0], 42u);
  EXPECT_EQ(client.m_Peak.marker, 5);
  ASSERT_EQ(client.m_ConnectionStats.count, 3u);
  EXPECT_EQ(std::memcmp(client.m_ConnectionStats.items, server.m_ConnectionStats.items,
                        3 * sizeof(ConnectionStatsEntry)),
            0);
  // Loading used up the previous cursor, so the comparison starts a new one at the beginning of
  // the buffer. It checks the received state against the server's object, not the client's.
  StateBufferCursor compare(&received, false);
  for (const ComposedMember& m : layout->members) {
    EXPECT_TRUE(m.functions.compare_value(MemberOf(server, m), compare)) << m.name;
  }
}

TEST(ServerStatsMembersTest, CountsBeyondWhatIsThereFailBeforeSizing) {
  const MemberFunctions list = ConnectionListFunctions();
  // A buffer claiming 0x7FFFFFFF records with one behind it.
  StateBuffer buffer;
  StateBufferCursor writer(&buffer, true);
  const uint32_t count = 0x7FFFFFFF;
  ConnectionStatsEntry one;
  // The list is stored as a 4-byte count followed by its records, so these two writes form a list
  // whose count is far larger than its contents.
  ASSERT_TRUE(writer.WriteBytes(&count, 4));
  ASSERT_TRUE(writer.WriteBytes(&one, sizeof(one)));
  ConnectionStatsList loaded;
  StateBufferCursor reader(&buffer, false);
  EXPECT_FALSE(list.load(reader, &loaded));
  // Still null, so the count was rejected before storage for the records was attached to the list.
  EXPECT_EQ(loaded.items, nullptr);

  // A packet announcing 0xFFFFFFFF records in a few bytes.
  OwnedBitStream packet;
  packet->WriteVarUInt(0xFFFFFFFFu);
  std::vector<uint8_t> bytes = packet.Bytes();
  BitStream in_stream = ReaderOver(bytes);
  BitSerializer in{&in_stream, false};
  StateBuffer received;
  StateBufferCursor decode(&received, true);
  EXPECT_FALSE(list.decode(in, decode));
  // A refused packet leaves the output buffer empty: not even the count has been written.
  EXPECT_EQ(received.size, 0u);
}

}  // namespace
}  // namespace tsr::il
