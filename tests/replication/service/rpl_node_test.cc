// Node insertion into the replication service: ids by state and row, the load-time hook that
// inserts a subtree as at runtime, second insertions, items without layouts or with two nodes,
// and the reuse of freed indices.

#include "replication/service/rpl_node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "replication/service/replication_service.h"
#include "support/process/capture_log.h"

namespace tsr::il {
namespace {

class TestNode : public RplNode {
 public:
  explicit TestNode(const char* name, bool runtime_subtree = false)
      : name_(name), runtime_subtree_(runtime_subtree) {}
  const char* GetName() const override { return name_; }
  bool OnInsert(const NodeInsertInfo&, ItemTable&) override {
    ++inserts;
    return runtime_subtree_;
  }
  void OnAuthorityChanged() override { ++authority_changes; }

  int inserts = 0;
  int authority_changes = 0;

 private:
  const char* name_;
  bool runtime_subtree_;
};

// A node whose hooks run what the test gives them and note the node's insertion in `visits`. The
// hooks are copied before they run: they may delete the node that holds them.
class HookNode : public RplNode {
 public:
  HookNode(const char* name, std::vector<std::string>* visits) : name_(name), visits_(visits) {}
  const char* GetName() const override { return name_; }
  bool OnInsert(const NodeInsertInfo&, ItemTable&) override {
    visits_->push_back(name_);
    std::function<void()> hook = on_insert;
    if (hook) hook();
    return false;
  }
  void OnAuthorityChanged() override {
    std::function<void()> hook = on_authority;
    if (hook) hook();
  }

  std::function<void()> on_insert;
  std::function<void()> on_authority;

 private:
  const char* name_;
  std::vector<std::string>* visits_;
};

class UnlaidItem : public BaseItem {
  TSR_TYPED_ITEM(UnlaidItem, BaseItem);
};

struct Expected {
  uint32_t id;
  int32_t owner;
};

void ExpectItem(IReplication& service, const RplServerStats& item, Expected expected) {
  const uint32_t id = service.FindItemId(&item);
  EXPECT_EQ(id, expected.id);
  EXPECT_EQ(service.FindOwner(id), expected.owner);
  EXPECT_EQ(service.FindItem(id), &item);
}

TEST(RplNodeTest, ClientLoadTimeHookInsertsItsSubtreeAsAtRuntime) {
  IReplication client(false);
  client.SetState(IReplication::kStateLoadTime);
  TestNode root("root");
  TestNode hooked("hooked", /*runtime_subtree=*/true);
  TestNode child("child");
  TestNode sibling("sibling");
  RplServerStats a, b, c, d;
  root.AddItem(&a);
  hooked.AddItem(&b);
  child.AddItem(&c);
  sibling.AddItem(&d);
  hooked.AddChild(&child);
  // Children are walked from the first: `hooked`, then `sibling`.
  root.AddChild(&sibling);
  root.AddChild(&hooked);
  client.InsertNode(&root, false);

  ExpectItem(client, a, {0x40000000u, -1});
  ExpectItem(client, b, {0x00000000u, kLocalRplIdentity});
  ExpectItem(client, c, {0x00000001u, kLocalRplIdentity});
  ExpectItem(client, d, {0x40000001u, -1});
  EXPECT_EQ(hooked.flags() & RplNode::kAuthority, RplNode::kAuthority);
  EXPECT_EQ(sibling.flags() & (RplNode::kProxy | RplNode::kInserted),
            RplNode::kProxy | RplNode::kInserted);
}

TEST(RplNodeTest, RowsFollowTheServiceState) {
  const struct {
    bool server;
    uint8_t state;
    bool runtime;
    uint32_t first_id;
    int32_t owner;
  } cases[] = {
      {true, 0, false, 0x00000000u, kLocalRplIdentity},
      {true, IReplication::kStateLoadTime, false, 0x40000000u, kLocalRplIdentity},
      {true, IReplication::kStateLoadTime, true, 0x80000000u, kLocalRplIdentity},
      {true, IReplication::kStateRuntime, false, 0x80000000u, kLocalRplIdentity},
      {false, IReplication::kStateRuntime, false, 0x00000000u, kLocalRplIdentity},
  };
  for (const auto& c : cases) {
    IReplication service(c.server);
    service.SetState(c.state);
    TestNode node("n");
    RplServerStats item;
    node.AddItem(&item);
    service.InsertNode(&node, c.runtime);
    ExpectItem(service, item, {c.first_id, c.owner});
  }
}

TEST(RplNodeTest, ASecondInsertionRegistersNothingAndVisitsNoChildren) {
  IReplication server(true);
  server.SetState(IReplication::kStateRuntime);
  TestNode node("n");
  TestNode child("child");
  RplServerStats item;
  node.AddItem(&item);
  node.AddChild(&child);
  server.InsertNode(&node, false);
  server.InsertNode(&node, false);
  EXPECT_EQ(node.inserts, 2);
  EXPECT_EQ(child.inserts, 1);
  EXPECT_EQ(server.table().RowCount(2), 1u);
  EXPECT_EQ(server.GetItemRecord(0x80000000u)->insert_count, 1u);
}

TEST(RplNodeTest, ItemsWithoutLayoutOrWithTwoNodesAreReported) {
  IReplication server(true);
  server.SetState(IReplication::kStateRuntime);
  TestNode first("first");
  TestNode second("second");
  TestNode child("child");
  UnlaidItem unlaid;
  RplServerStats shared;
  first.AddItem(&unlaid);
  first.AddItem(&shared);
  first.AddChild(&child);
  second.AddItem(&shared);
  std::string log = test::CaptureLog([&] { server.InsertNode(&first, false); });
  EXPECT_NE(log.find("There is no layout for the inserted item! item=UnlaidItem"),
            std::string::npos);
  EXPECT_EQ(child.inserts, 1);
  log = test::CaptureLog([&] { server.InsertNode(&second, false); });
  EXPECT_NE(log.find("itemId=0x80000000 name=RplServerStats node=first current_node=second, "
                     "item=_RplServerStats_Layout, current_item=_RplServerStats_Layout"),
            std::string::npos);
  EXPECT_EQ(second.items()->entries[0].id, 0x80000000u);
  EXPECT_EQ(server.GetItemRecord(0x80000000u)->node, &first);
}

// Hooks that delete a sibling the walk has not reached, their own node (with a child), or the
// parent whose children are being walked: the walk goes on over what is left, never over what
// went.
TEST(RplNodeTest, HooksMayDeleteNodesWhileTheTreeIsWalked) {
  IReplication server(true);
  server.SetState(IReplication::kStateRuntime);
  std::vector<std::string> visits;
  HookNode root("root", &visits);
  auto* a = new HookNode("a", &visits);
  auto* b = new HookNode("b", &visits);
  auto* c = new HookNode("c", &visits);
  auto* d = new HookNode("d", &visits);
  auto* e = new HookNode("e", &visits);
  RplServerStats item_b, item_c, item_e;
  b->AddItem(&item_b);
  c->AddItem(&item_c);
  e->AddItem(&item_e);
  // Walked a, b, c, e; d is c's child.
  root.AddChild(e);
  root.AddChild(c);
  root.AddChild(b);
  root.AddChild(a);
  c->AddChild(d);
  a->on_insert = [&] { delete b; };
  c->on_authority = [&] { delete c; };
  server.InsertNode(&root, false);
  EXPECT_EQ(visits, (std::vector<std::string>{"root", "a", "c", "e"}));
  EXPECT_EQ(server.FindItemId(&item_b), kInvalidRplId);
  EXPECT_EQ(server.FindItemId(&item_c), kInvalidRplId);
  EXPECT_NE(server.FindItemId(&item_e), kInvalidRplId);
  EXPECT_EQ(root.first_child(), a);
  EXPECT_EQ(a->next_sibling(), e);
  EXPECT_EQ(d->parent(), nullptr);
  delete a;
  delete d;
  delete e;
  EXPECT_EQ(root.first_child(), nullptr);

  // A child's hook deletes the parent: the rest of the parent's walk does not happen.
  visits.clear();
  auto* parent = new HookNode("parent", &visits);
  HookNode first("first", &visits);
  HookNode second("second", &visits);
  parent->AddChild(&second);
  parent->AddChild(&first);
  first.on_insert = [&] { delete parent; };
  server.InsertNode(parent, false);
  EXPECT_EQ(visits, (std::vector<std::string>{"parent", "first"}));
  EXPECT_EQ(first.next_sibling(), nullptr);
  EXPECT_EQ(second.parent(), nullptr);
}

// A node has one place in one tree: linking it twice, below itself or below its own subtree
// would make the walk loop.
TEST(RplNodeTest, ANodeIsLinkedOnceAndNeverBelowItself) {
  IReplication server(true);
  server.SetState(IReplication::kStateRuntime);
  TestNode root("root");
  TestNode child("child");
  TestNode grandchild("grandchild");
  TestNode other("other");
  EXPECT_TRUE(root.AddChild(&child));
  EXPECT_FALSE(root.AddChild(&child));
  EXPECT_TRUE(child.AddChild(&grandchild));
  EXPECT_FALSE(grandchild.AddChild(&root));
  EXPECT_FALSE(root.AddChild(&root));
  EXPECT_FALSE(other.AddChild(&grandchild));
  EXPECT_FALSE(root.AddChild(nullptr));
  ASSERT_NE(child.next_sibling(), &child);
  ASSERT_EQ(grandchild.first_child(), nullptr);
  ASSERT_EQ(root.first_child(), &child);
  EXPECT_EQ(other.first_child(), nullptr);
  server.InsertNode(&root, false);
  EXPECT_EQ(root.inserts, 1);
  EXPECT_EQ(child.inserts, 1);
  EXPECT_EQ(grandchild.inserts, 1);
}

TEST(RplNodeTest, RemovedItemsFreeTheirIndexForTheNext) {
  IReplication server(true);
  RplServerStats a, b, c;
  const uint32_t first = server.AllocateItemId(&a, 2);
  const uint32_t second = server.AllocateItemId(&b, 2);
  EXPECT_EQ(first, 0x80000000u);
  EXPECT_EQ(second, 0x80000001u);
  EXPECT_EQ(server.AllocateItemId(&a, 3), kInvalidRplId);
  EXPECT_TRUE(server.table().RemoveItem(first));
  EXPECT_FALSE(server.table().RemoveItem(first));
  EXPECT_EQ(server.FindItemId(&a), kInvalidRplId);
  EXPECT_EQ(server.FindItem(first), nullptr);
  EXPECT_EQ(server.AllocateItemId(&c, 2), first);
  // Ids of row 3 name no record.
  EXPECT_EQ(server.GetItemRecord(kInvalidRplId), nullptr);
  EXPECT_EQ(server.FindOwner(0xFFFFFFFEu), -1);
}

TEST(RplNodeTest, FreedIndexQueueKeepsOrderAcrossGrowth) {
  FreeIndexQueue queue;
  for (uint32_t i = 0; i < 5; ++i) queue.Push(i);
  uint32_t out = 0;
  ASSERT_TRUE(queue.Pop(&out));
  EXPECT_EQ(out, 0u);
  for (uint32_t i = 5; i < 20; ++i) queue.Push(i);
  for (uint32_t i = 1; i < 20; ++i) {
    ASSERT_TRUE(queue.Pop(&out));
    EXPECT_EQ(out, i);
  }
  EXPECT_FALSE(queue.Pop(&out));
}

}  // namespace
}  // namespace tsr::il
