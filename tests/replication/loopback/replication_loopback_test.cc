// Two peers in one process: member state from server to client, RPCs from client to server with
// the admin check, ids that the script API and the service agree on, removal, and snapshot
// strings carried through a packet.

#include "replication/loopback/replication_loopback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "replication/layouts/layout.h"
#include "replication/layouts/layout_registry.h"
#include "replication/script/replication_api.h"
#include "replication/script/snap_strings.h"
#include "script/values/value_rules.h"
#include "support/script/native_call.h"
#include "support/script/script_module.h"
#include "support/script/script_values.h"

namespace tsr::il {
namespace {

// Each peer's service finds its own statistics object under this number, so one id names both the
// server's original and the client's copy.
constexpr uint32_t kStatsId = 0x40000000u;

TEST(ReplicationLoopbackTest, TheClientsServerStatisticsEqualTheServers) {
  ReplicationLoopback loopback;
  RplServerStats& server = loopback.server().stats();
  EXPECT_EQ(loopback.server().service().FindItemId(&server), kStatsId);
  EXPECT_EQ(loopback.client().service().FindItemId(&loopback.client().stats()), kStatsId);
  // The three parts of the statistics get different figures at different indexes: 12 in the
  // snapshot, 99 in the peaks and 5 in the second array entry. A state that dropped or mixed up
  // one part would fail the comparison for that part.
  server.m_Snap.values[3] = 12;
  server.m_Peak.values[7] = 99;
  // MemAlloc returns raw storage, so both entries are assigned a fresh value below before anything
  // reads them, and count and capacity are set by hand to match the two allocated entries.
  server.m_ConnectionStats.items =
      static_cast<ConnectionStatsEntry*>(MemAlloc(2 * sizeof(ConnectionStatsEntry)));
  server.m_ConnectionStats.capacity = server.m_ConnectionStats.count = 2;
  server.m_ConnectionStats.items[0] = ConnectionStatsEntry();
  server.m_ConnectionStats.items[1] = ConnectionStatsEntry();
  server.m_ConnectionStats.items[1].values[0] = 5;

  ASSERT_TRUE(loopback.SendState(kStatsId));
  const RplServerStats& client = loopback.client().stats();
  EXPECT_EQ(std::memcmp(&client.m_Snap, &server.m_Snap, sizeof(server.m_Snap)), 0);
  EXPECT_EQ(std::memcmp(&client.m_Peak, &server.m_Peak, sizeof(server.m_Peak)), 0);
  ASSERT_EQ(client.m_ConnectionStats.count, 2u);
  // The array is compared through each side's own pointer. The count is asserted first because a
  // shorter client array would be read past its end here.
  EXPECT_EQ(std::memcmp(client.m_ConnectionStats.items, server.m_ConnectionStats.items,
                        2 * sizeof(ConnectionStatsEntry)),
            0);
  // No item was given this id in the test, and sending its state reports failure.
  EXPECT_FALSE(loopback.SendState(0x40000009u));
}

// BumpMe reaches the peer through its bump target: an item bumped again and again is pending
// once, and sending its state takes it off.
TEST(ReplicationLoopbackTest, ABumpedItemIsPendingOnceUntilItsStateIsSent) {
  ReplicationLoopback loopback;
  RplBumpTarget* target = loopback.server().service().GetBumpTarget();
  ASSERT_EQ(target, &loopback.server());
  RplServerStats& stats = loopback.server().stats();
  for (int i = 0; i < 1000; ++i) target->Bump(&stats);
  EXPECT_EQ(loopback.server().TakeBumped(), std::vector<BaseItem*>{&stats});

  // The item is bumped again after the first TakeBumped, so the empty list below has to come from
  // SendState and not from the list having been taken already.
  for (int i = 0; i < 1000; ++i) target->Bump(&stats);
  ASSERT_TRUE(loopback.SendState(kStatsId));
  EXPECT_TRUE(loopback.server().TakeBumped().empty());
}

TEST(ReplicationLoopbackTest, ServerStatisticsSwitchOnlyForAnAdmin) {
  ReplicationLoopback loopback;
  const uint8_t on = 1;
  // An RPC's arguments are passed as an array of pointers to the values, one for each parameter;
  // RPC 2 takes a single switch.
  const void* arguments[] = {&on};
  EXPECT_FALSE(loopback.SendRpc(2, arguments));  // not connected
  ASSERT_TRUE(loopback.Connect(7));
  // Identity 7 is already connected, and a second connection under the same identity is refused.
  EXPECT_FALSE(loopback.Connect(7));
  RplConnection* connection = loopback.server().last_connection();
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(loopback.client_connection_id(), 0x80000000u);

  // The sender is connected but not yet an admin. The switch is checked as well as the return
  // value, since a refused call must also leave the connection unchanged.
  EXPECT_FALSE(loopback.SendRpc(2, arguments));
  EXPECT_FALSE(connection->server_stats_enabled());
  // The debug requests are accepted and do nothing; an index past the list is refused.
  EXPECT_TRUE(loopback.SendRpc(0, nullptr));
  EXPECT_TRUE(loopback.SendRpc(1, nullptr));
  EXPECT_FALSE(loopback.SendRpc(3, nullptr));
  // The rights are granted while the connection is already open, and the call refused above now
  // succeeds. The admin check is therefore made at each call of this RPC and not once at connect
  // time.
  loopback.AddAdmin(7);
  EXPECT_TRUE(loopback.SendRpc(2, arguments));
  EXPECT_TRUE(connection->server_stats_enabled());

  // A packet naming another item than the sender's connection is refused.
  LoopbackPacket crafted;
  // The fields go in the order the receiver takes them: item id, RPC index, argument. Identity 7
  // is an admin by now and index 2 was accepted a moment ago, so the foreign item id is what this
  // packet puts to the test.
  crafted.writer().WriteRplId(kStatsId);
  crafted.writer().WriteVarUInt(2);
  crafted.writer().WriteValue(0, 1);
  ASSERT_TRUE(crafted.Seal());
  BitStream in = crafted.Reader();
  EXPECT_FALSE(loopback.ReceiveRpc(in));
}

// An item class whose objects each have a script object.
class ScriptedItem : public BaseItem {
  TSR_TYPED_ITEM(ScriptedItem, BaseItem);

 public:
  // Borrowed, not owned: the test keeps the object alive with its own RefPtr and sets this before
  // the item is replicated.
  Instance* script = nullptr;
};

// Runs from the base class to the class itself. The layout below is told the length separately, so
// a longer chain needs its 2 changed too.
constexpr uint64_t kScriptedChain[] = {BaseItem::kClassHash, ScriptedItem::kClassHash};

// The cast is unchecked. It holds because this callback belongs to the layout registered for
// ScriptedItem's chain, so the item must be of that class.
Instance* ScriptOf(BaseItem* item) {
  return static_cast<ScriptedItem*>(item)->script;
}

class ScriptedItemLayout : public CLayout {
 public:
  ScriptedItemLayout()
      : CLayout("_ScriptedItem_Layout", kScriptedChain, 2, {.script_instance = ScriptOf}) {
    GetLayoutRegistry().Register(this);
  }
};

// Constructing this global registers the layout during static initialization, before a test in
// this file can look it up.
ScriptedItemLayout g_scripted_layout;
ScriptedItem* g_scripted_item = nullptr;

// Ignores the instance and returns the one item set by the test, so it gives the right answer for
// a single scripted object at a time.
BaseItem* ItemOf(Instance*) {
  return g_scripted_item;
}

TEST(ReplicationLoopbackTest, FindIdAndFindItemAgreeAndRemovedIdsAreReused) {
  test::ScriptModule m;
  test::ScriptValues v{m.module()};
  Class* replication = m.AddClass("Replication");
  ScriptRegistratorArgs args{nullptr, m.module(), kScriptRegistratorBind};
  ReplicationAPIRegistrator.Link(args);
  ManagedClass* scripted = m.AddManagedClass("ScriptedThing");
  Instance* object = scripted->NewInstance(false);
  const RefPtr<ManagedInstance> hold = MakeInstanceRef(object);

  ReplicationLoopback loopback;
  ScriptedItem item;
  item.script = object;
  g_scripted_item = &item;
  // Two callbacks cover the two directions: this cast leads from a script object to its item, and
  // the layout's ScriptOf leads from the item back to the script object.
  GetLayoutRegistry().AddScriptClass(scripted)->cast = ItemOf;
  RplNode node;
  node.AddItem(&item);
  loopback.server().Activate();
  loopback.server().service().InsertNode(&node, true);

  test::NativeCall find_id(m, replication, "FindId", m.root()->intType);
  // Script ints are signed, so id 0x80000000 arrives as -2147483648. The cast keeps the 32 bits
  // and changes only how they are read.
  EXPECT_EQ(find_id.Object(scripted, object).RunInt(), static_cast<int32_t>(0x80000000u));
  Variable* found = v.Object(scripted);
  const int32_t id = static_cast<int32_t>(0x80000000u);
  test::CallNative(
      reinterpret_cast<ScriptNative>(test::BoundFunction(replication, "FindItem")->code),
      test::BoundFunction(replication, "FindItem"), {v.Int(id)}, found);
  EXPECT_EQ(found->value.pointer, object);
  test::NativeCall owner(m, replication, "FindOwner", m.root()->intType);
  EXPECT_EQ(owner.Int(id).RunInt(), kLocalRplIdentity);

  EXPECT_TRUE(loopback.RemoveItem(0x80000000u));
  EXPECT_EQ(loopback.server().service().FindItem(0x80000000u), nullptr);
  ScriptedItem next;
  // Removal gives the number back at once, so the next allocation gets 0x80000000 again. An id
  // kept from before the removal may therefore name a different item later.
  EXPECT_EQ(loopback.server().service().AllocateItemId(&next, 2), 0x80000000u);
  // The registry outlives this test while the class belongs to the local module, and
  // g_scripted_item points at a local, so both are cleared before returning.
  GetLayoutRegistry().RemoveScriptClass(scripted);
  g_scripted_item = nullptr;
}

TEST(ReplicationLoopbackTest, SnapshotStringsTravelThroughAPacket) {
  Snapshot server_snapshot(16);
  Snapshot client_snapshot(0);
  SnapSerializer store(&server_snapshot, true);
  ASSERT_TRUE(store.WriteString("hello", 5));

  LoopbackPacket packet;
  BitSerializer out{&packet.writer(), true};
  // The two flags are opposite on purpose: the snapshot is read (false) while the packet is
  // written (true). Decoding below swaps both.
  PacketSnapSerializer reader(&server_snapshot, false);
  EncodeSnapString(reader, out);
  ASSERT_TRUE(packet.Seal());
  // Four bytes go ahead of the five characters, which makes 72 bits, and no terminating zero is
  // sent.
  EXPECT_EQ(packet.length_bits(), (4 + 5) * 8u);

  BitStream in_stream = packet.Reader();
  BitSerializer in{&in_stream, false};
  PacketSnapSerializer writer(&client_snapshot, true);
  DecodeSnapString(writer, in);
  // The client's snapshot was created with 0, so the nine bytes had to find their room while the
  // string was decoded.
  ASSERT_EQ(client_snapshot.size(), 9u);
  EXPECT_EQ(std::memcmp(client_snapshot.data(), server_snapshot.data(), 9), 0);
}

}  // namespace
}  // namespace tsr::il
