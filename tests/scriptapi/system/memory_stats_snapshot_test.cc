// The script class "MemoryStatsSnapshot": the class and its natives, the frozen figures, and the
// rows read by index.

#include "scriptapi/system/memory_stats_snapshot.h"

#include <gtest/gtest.h>

#include <string>

#include "script/context/script_context.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/values/value_rules.h"
#include "support/script/bound_natives.h"
#include "support/script/script_module.h"
#include "system/memory/memory.h"

namespace tsr {
namespace {

using API::MemoryStatsSnapshot;
using API::MemoryStatsSnapshotClassRegistrator;
using test::ScriptModule;

// Declares the snapshot class through its registrator and calls its natives through the bound
// functions. No script declares them here, so Native first gives each function the parameter and
// result type it needs; StatName and StatValue then set the index, call and read the result. Stats
// reaches the figures inside a snapshot, which lets tests replace the real ones with chosen
// numbers.
class MemoryStatsSnapshotTest : public ::testing::Test {
 protected:
  MemoryStatsSnapshotTest() {
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    // Declare comes first, because the lookup after it needs the class to be in the module.
    MemoryStatsSnapshotClassRegistrator.Declare(args);
    type_ = m_.module()->FindClass("MemoryStatsSnapshot");
    // The plain form links whether or not the scripts declare the class.
    linked_ = MemoryStatsSnapshotClassRegistrator.Link(args);
  }

  // The bound function, given the parameters and the result a script declaration would.
  Funct* Native(const char* name, bool int_param, VarType* result) {
    // The name has to be one that the class has: the index found goes straight into the function
    // list.
    Funct* funct = type_->functions[static_cast<uint32_t>(type_->FindFunctionIndex(name))];
    // The two conditions make this repeatable. StatName runs several times on one function, and
    // from the second call on the parameter and the result type are already there and must not be
    // added again.
    if (int_param && funct->paramCount == 0) m_.AddParam(funct, m_.root()->intType, 0, "index");
    if (funct->result == m_.root()->voidResult) m_.SetResult(funct, result);
    return funct;
  }
  std::string StatName(int32_t index) {
    Funct* funct = Native("GetStatName", true, m_.root()->stringType);
    funct->variables[0]->value.i = index;
    funct->CallDirect(nullptr, nullptr);
    const char* text = funct->result->value.text;
    // Pooled, so the VM never treats it as a block of its own.
    EXPECT_NE(m_.root()->FindOwningStringPool(text), nullptr) << index;
    // Copied before ClearResult, because text points to what the result holds.
    const std::string name = text;
    funct->ClearResult();
    return name;
  }
  int32_t StatValue(Instance* snapshot, int32_t index) {
    Funct* funct = Native("GetStatValue", true, m_.root()->intType);
    funct->variables[0]->value.i = index;
    // 0 is the right answer for an index outside the table, so the preset has to be something else
    // to reveal a native that wrote nothing.
    funct->result->value.i = -99;
    funct->CallDirect(snapshot, nullptr);
    return funct->result->value.i;
  }
  static MemoryStats& Stats(const RefPtr<ManagedInstance>& snapshot) {
    // The cast is unchecked, so the instance must come from the snapshot class or from one derived
    // from it.
    return static_cast<MemoryStatsSnapshot*>(static_cast<Instance*>(snapshot.Get()))->stats;
  }

  ScriptModule m_;
  Class* type_ = nullptr;
  bool linked_ = false;
};

TEST_F(MemoryStatsSnapshotTest, DeclaresAManagedClassWithItsNativesInOrder) {
  ASSERT_NE(type_, nullptr);
  EXPECT_TRUE(linked_);
  EXPECT_EQ(MemoryStatsSnapshotClassRegistrator.GetPriority(), 1u);
  // Comparing with the mask itself demands both bits; a plain test for non-zero would pass with
  // just one of them.
  EXPECT_EQ(type_->typeFlags & 0x90u, 0x90u);
  EXPECT_EQ(type_->GetBaseClass(), m_.root()->managedRootClass);
  EXPECT_STREQ(type_->GetInstanceTypeName(), "MemoryStatsSnapshot");
  test::ExpectNativesInOrder(type_, {"GetStatsCount", "GetStatName", "GetStatValue"});

  Funct* count = Native("GetStatsCount", false, m_.root()->intType);
  // Called without an instance: the row count and the row names do not depend on a snapshot.
  count->CallDirect(nullptr, nullptr);
  EXPECT_EQ(count->result->value.i, 6);

  // A class derived in script makes snapshots too.
  Class* derived = type_->CreateTemplatedClass(m_.module(), "MySnapshot", 0);
  m_.module()->AddType(derived, 0);
  // The derived class keeps the native size, so its instances have room for the figures as well.
  EXPECT_EQ(derived->nativeSize, type_->nativeSize);
  EXPECT_EQ(derived->GetBaseClass(), type_);
  RefPtr<ManagedInstance> snapshot = MakeInstanceRef(derived->NewInstance(false));
  EXPECT_STREQ(static_cast<Instance*>(snapshot.Get())->GetClass()->GetInstanceTypeName(),
               "MemoryStatsSnapshot");
}

TEST_F(MemoryStatsSnapshotTest, RowNamesAndTheEmptyTextPastTheTable) {
  ASSERT_NE(type_, nullptr);
  const char* const names[] = {"MemC",
                               "Mem (KB)",
                               "SmallBlock TotC",
                               "SmallBlock Tot (KB)",
                               "SmallBlock Overhead (KB)",
                               "SmallBlock Blocks"};
  // StatName also checks that each text is pooled, which covers the empty text for the two outside
  // indexes below.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(StatName(i), names[i]);
  EXPECT_EQ(StatName(-1), "");  // a large index, taken unsigned
  EXPECT_EQ(StatName(6), "");
}

TEST_F(MemoryStatsSnapshotTest, RowValuesAreShiftedToTheirUnitAndCutTo32Bits) {
  ASSERT_NE(type_, nullptr);
  RefPtr<ManagedInstance> snapshot = MakeInstanceRef(type_->NewInstance(false));
  // A reference into the live snapshot, so the loop can change the heap bytes between two reads of
  // the same object.
  MemoryStats& stats = Stats(snapshot);
  // This is 2^32 + 5, so row 0 must read 5 once it is cut to 32 bits.
  stats.heap_block_count = 0x100000005;
  stats.small_block_blocks_in_use = 9;
  stats.small_block_bytes_in_use = 4096;
  stats.small_block_free_bytes = 2047;
  stats.small_block_pages = 3;
  struct Case {
    int64_t heap_bytes;
    int32_t index;
    int32_t expected;
  };
  // Rows 1, 3 and 4 turn bytes into whole kilobytes, rounding down: 1536 gives 1, 1023 gives 0,
  // 4096 gives 4 and 2047 gives 1. Rows 0, 2 and 5 are counts and are not scaled. An index of -1
  // or 6 gives 0.
  const Case cases[] = {
      {1536, 1, 1}, {1023, 1, 0},  {1024 * 1024, 1, 1024},
      {0, 0, 5},  // the low 32 bits
      {0, 2, 9},    {0, 3, 4},     {0, 4, 1},
      {0, 5, 3},    {1536, -1, 0}, {1536, 6, 0},
  };
  for (const Case& c : cases) {
    stats.heap_byte_count = c.heap_bytes;
    EXPECT_EQ(StatValue(snapshot.Get(), c.index), c.expected) << c.index << " " << c.heap_bytes;
  }
}

TEST_F(MemoryStatsSnapshotTest, FiguresAreTakenAtCreationAndStayFrozen) {
  ASSERT_NE(type_, nullptr);
  RefPtr<ManagedInstance> first = MakeInstanceRef(type_->NewInstance(false));
  // A copy, not a reference; otherwise the checks on the first snapshot would compare it with
  // itself.
  const MemoryStats before = Stats(first);

  void* block = HeapAllocCounted(1 << 20);
  // Taken while the block is still held, so this snapshot must include it and the first must not.
  RefPtr<ManagedInstance> second = MakeInstanceRef(type_->NewInstance(false));
  EXPECT_EQ(Stats(first).heap_byte_count, before.heap_byte_count);
  EXPECT_EQ(Stats(first).heap_block_count, before.heap_block_count);
  // At least, not exactly, since the heap may hold more for a block than was asked for.
  EXPECT_GE(Stats(second).heap_byte_count, before.heap_byte_count + (1 << 20));
  HeapFreeCounted(block);
}

}  // namespace
}  // namespace tsr
