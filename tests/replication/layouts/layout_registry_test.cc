/*
 * Follows an item from its class to a composed layout: the registry finds the native layout
 * registered for the class, puts its members in order, and adds the members and RPCs of a script
 * class when the item carries a script instance. Built-in layouts are looked up in the shared
 * registry, while tests that need known contents fill a local one. The last test checks the layout
 * sort by itself against the standard sort.
 */
#include "replication/layouts/layout_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "replication/layouts/builtin_layouts.h"
#include "replication/layouts/layout_sort.h"
#include "replication/service/replication_items.h"
#include "script/instances/instance.h"
#include "script/values/value_rules.h"
#include "support/script/script_module.h"
#include "system/core/base_item.h"

namespace tsr {
namespace {

using il::ComposedLayout;

TEST(LayoutRegistryTest, TheBuiltInLayoutsRegisterThemselves) {
  LayoutRegistry& registry = GetLayoutRegistry();
  EXPECT_EQ(&registry, &GetLayoutRegistry());
  EXPECT_EQ(registry.FindLayout(ClassHash("Replication")), &_Replication_Layout);
  EXPECT_EQ(registry.FindLayout(ClassHash("RplConnection")), &_RplConnection_Layout);
  EXPECT_EQ(registry.FindLayout(ClassHash("RplServerStats")), &_RplServerStats_Layout);
  EXPECT_STREQ(_RplConnection_Layout.GetName(), "_RplConnection_Layout");

  uint64_t chain[2];
  // Fills one hash per level, base class first, so the array must have room for GetDepth()
  // entries, here 2.
  _Replication_Layout.GetClassHashes(chain);
  EXPECT_EQ(_Replication_Layout.GetDepth(), 2u);
  EXPECT_EQ(chain[0], BaseItem::kClassHash);
  EXPECT_EQ(chain[1], ClassHash("Replication"));
}

TEST(LayoutRegistryTest, OneLayoutPerClassInRegistrationOrder) {
  LayoutRegistry registry;
  EXPECT_TRUE(registry.Register(&_RplServerStats_Layout));
  EXPECT_TRUE(registry.Register(&_Replication_Layout));
  // Refused because the class already has a layout; the null below is refused too, and neither
  // takes a slot, so index 2 yields null.
  EXPECT_FALSE(registry.Register(&_RplServerStats_Layout));
  EXPECT_FALSE(registry.Register(nullptr));

  ASSERT_EQ(registry.Count(), 2u);
  EXPECT_EQ(registry.LayoutAt(0), &_RplServerStats_Layout);
  EXPECT_EQ(registry.LayoutAt(1), &_Replication_Layout);
  EXPECT_EQ(registry.LayoutAt(2), nullptr);
  EXPECT_EQ(registry.FindLayout(ClassHash("RplConnection")), nullptr);
}

TEST(LayoutRegistryTest, ConnectionRpcsAreIndexedByNameAndInvokeTheirTarget) {
  il::RplConnection connection(3);
  const ComposedLayout* layout = GetLayoutRegistry().GetComposedLayout(&connection);
  ASSERT_NE(layout, nullptr);
  // Asking again for the same item gives the same composed object, not a second composition.
  EXPECT_EQ(layout, GetLayoutRegistry().GetComposedLayout(&connection));
  EXPECT_STREQ(layout->name.c_str(), "_RplConnection_Layout");
  ASSERT_EQ(layout->native_rpcs.size(), 3u);
  const char* const order[] = {"Rpc_CrashServer", "Rpc_FlushServerRplTrace",
                               "Rpc_SetServerStatsEnabled"};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(layout->native_rpcs[i].name.c_str(), order[i]);
    // An RPC's index is its position in the ordered list, so a change of order would change the
    // number.
    EXPECT_EQ(layout->native_rpcs[i].index, i);
  }
  const il::ComposedRpc& enable = layout->native_rpcs[2];
  // The id is a hash of the class-qualified name, not of the bare name used for the order above.
  EXPECT_EQ(enable.id, il::Djb2("RplConnection::Rpc_SetServerStatsEnabled"));
  ASSERT_EQ(enable.arguments.size(), 1u);
  uint8_t on = 1;
  // Arguments are passed as an array of pointers to their values, one per declared argument, so
  // each value must stay alive during the call.
  void* arguments[] = {&on};
  enable.invoker->Invoke(&connection, arguments);
  EXPECT_TRUE(connection.server_stats_enabled());
}

// Has a class of its own but no layout registered for it, which must give null instead of the
// layout of some other class.
class UnlaidItem : public BaseItem {
  TSR_TYPED_ITEM(UnlaidItem, BaseItem);
};

TEST(LayoutRegistryTest, AnItemWithoutARegisteredClassHasNoLayout) {
  UnlaidItem item;
  EXPECT_EQ(GetLayoutRegistry().GetComposedLayout(&item), nullptr);
  EXPECT_EQ(GetLayoutRegistry().GetComposedLayout(nullptr), nullptr);
}

// A native item class with members out of key order, whose objects may carry a script
// instance; the script class adds members and RPCs of its own.
class ScriptedItem : public BaseItem {
  TSR_TYPED_ITEM(ScriptedItem, BaseItem);

 public:
  Instance* script = nullptr;
  uint32_t a = 0, b = 0, c = 0;
};

constexpr uint64_t kScriptedChain[] = {BaseItem::kClassHash, ScriptedItem::kClassHash};

// Hook through which the registry gets from an item to its script instance. The downcast holds
// because this layout is registered for ScriptedItem alone; null means that the item has no
// script.
Instance* ScriptOf(BaseItem* item) {
  return static_cast<ScriptedItem*>(item)->script;
}

class ScriptedLayout : public il::CLayout {
 public:
  ScriptedLayout()
      : CLayout("_ScriptedItem_Layout", kScriptedChain, 2, {.script_instance = ScriptOf}) {
    // Sorting by these keys turns a = 2, b = 0, c = 1 into the order b, c, a, so members left in
    // the order they were added would be noticed.
    const uint32_t keys[] = {2, 0, 1};
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
      il::MemberRecord member;
      member.name = names[i];
      member.order_key = keys[i];
      member.offset = 16 + 4 * i;
      members_.push_back(member);
    }
  }
};

TEST(LayoutRegistryTest, CompositionOrdersMembersAndAddsTheScriptClass) {
  LayoutRegistry registry;
  ScriptedLayout layout;
  ASSERT_TRUE(registry.Register(&layout));
  ScriptedItem plain;
  const ComposedLayout* native = registry.GetComposedLayout(&plain);
  ASSERT_NE(native, nullptr);
  std::string order;
  for (const il::ComposedMember& m : native->members) order += m.name;
  EXPECT_EQ(order, "bca");
  EXPECT_STREQ(native->name.c_str(), "_ScriptedItem_Layout");

  test::ScriptModule m;
  ManagedClass* base = m.AddManagedClass("ScriptedBase");
  ManagedClass* derived = m.AddManagedClass("ScriptedDerived", base);
  // The entry is attached to the base class only, while the instance made later is of the derived
  // class.
  il::ScriptClassEntry* entry = registry.AddScriptClass(base);
  entry->key = 77;
  il::MemberRecord extra;
  extra.name = "s";
  // The same key as native member "c", to test how ties are settled.
  extra.order_key = 1;
  entry->members.push_back(extra);
  // Added with the higher key first, so "Early" can only come out in front if the RPCs are sorted
  // by key.
  for (uint32_t key : {9u, 4u}) {
    il::RpcRecord rpc;
    rpc.name = key == 9 ? "Late" : "Early";
    rpc.script_slot = key;
    rpc.key = key;
    entry->rpcs.push_back(rpc);
  }
  // The derived class has no entry of its own, so the search goes on to its parent.
  EXPECT_EQ(registry.FindScriptClassEntry(derived), entry);

  ScriptedItem scripted;
  Instance* instance = derived->NewInstance(false);
  // The item stores a raw pointer, so this reference keeps the instance alive while the layout is
  // composed and checked.
  const RefPtr<ManagedInstance> hold = MakeInstanceRef(instance);
  scripted.script = instance;
  const ComposedLayout* composed = registry.GetComposedLayout(&scripted);
  ASSERT_NE(composed, nullptr);
  // The scripted item gets a separate layout, named after the class that owns the entry, not the
  // instance's own class.
  EXPECT_NE(composed, native);
  EXPECT_STREQ(composed->name.c_str(), "ScriptedBase");
  EXPECT_EQ(composed->script_key, 77u);
  order.clear();
  for (const il::ComposedMember& member : composed->members) order += member.name;
  // Equal keys keep the order they were added in: the script member after "c".
  EXPECT_EQ(order, "bcsa");
  // A script member lives in the instance, not in the item. Its offset is the distance between the
  // two objects, which may be negative, so that item address plus offset still leads to the
  // script's data.
  const auto script_offset =
      reinterpret_cast<intptr_t>(instance) - reinterpret_cast<intptr_t>(&scripted);
  EXPECT_EQ(composed->members[2].offset, script_offset);
  ASSERT_EQ(composed->script_rpcs.size(), 2u);
  EXPECT_STREQ(composed->script_rpcs[0].name.c_str(), "Early");
  // Indexes are given after sorting: "Late" was added first but ends at 1.
  EXPECT_EQ(composed->script_rpcs[1].index, 1u);
}

TEST(LayoutSortTest, SortsLikeTheStandardSort) {
  // The fixed seed repeats the same keys on each run.
  std::mt19937 random(7);
  // The sizes take in the empty and one-element cases as well as longer runs. Keys below 50
  // guarantee duplicates in the 300-element run.
  for (int size : {0, 1, 5, 8, 9, 40, 300}) {
    std::vector<uint32_t> keys(static_cast<size_t>(size));
    for (uint32_t& k : keys) k = random() % 50;
    std::vector<uint32_t> expected = keys;
    std::sort(expected.begin(), expected.end());
    il::LayoutQuickSort(keys.data(), size, [](uint32_t x, uint32_t y) { return x < y; });
    EXPECT_EQ(keys, expected) << size;
  }
}

}  // namespace
}  // namespace tsr
