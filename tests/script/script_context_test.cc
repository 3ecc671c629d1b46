/*
 * Exercises the memory and name services of script contexts: text blocks, pooled strings and type
 * lookup across a root and its children. The block tests run on a root whose counters show which
 * allocations and frees pass through the context. Freed small blocks wait in limited lists per
 * size class, while pooled texts are recognised by their owning pool and left alone. The later
 * tests mostly put a module under a root and check which names each of them sees.
 */
#include "script/context/script_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/types/script_class.h"
#include "script/types/var_type.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"

namespace tsr {
namespace {

using test::CountingVm;

// The capacity sits 8 bytes in front of the text, so the pointer must be one that AllocBlock
// returned.
uint32_t BlockCapacity(const char* block) {
  return *reinterpret_cast<const uint32_t*>(block - 8);
}

// InitRoot receives the new context and the holder keeps it alive for the test. The downcast in
// vm() is valid because the constructor puts nothing but a CountingVm there.
class VmBlockTest : public ::testing::Test {
 protected:
  VmBlockTest() : holder_(ScriptContext::InitRoot(new CountingVm)) {}
  CountingVm& vm() { return *static_cast<CountingVm*>(holder_.Get()); }

  RefPtr<ScriptContext> holder_;
};

// The capacity is the larger of length and 8, without further rounding: 7 gives 8 and 9 gives 9.
TEST_F(VmBlockTest, CapacityIsAtLeastTheLengthAndEight) {
  const struct {
    uint32_t length;
    uint32_t capacity;
  } cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 8}, {9, 9}, {239, 239}, {240, 240}, {1000, 1000}};
  for (const auto& c : cases) {
    char* block = vm().AllocBlock(c.length, nullptr);
    EXPECT_EQ(BlockCapacity(block), c.capacity) << c.length;
    vm().FreeBlock(block);
  }
}

// Up to class 14 the lengths used are 8 + 16 * class, for example 8 + 16 * 9 = 152. Every case has
// a class of its own, so its list starts empty.
TEST_F(VmBlockTest, EachSizeClassKeepsAtMostItsLimit) {
  // {class, limit, length}: classes 14 and 15 keep nothing.
  const struct {
    uint32_t size_class;
    uint32_t limit;
    uint32_t length;
  } cases[] = {{0, 32, 8},  {1, 32, 24},  {2, 64, 40},  {3, 24, 56},
               {9, 6, 152}, {13, 4, 216}, {14, 0, 232}, {15, 0, 300}};
  for (const auto& c : cases) {
    std::vector<char*> blocks;
    // All blocks are taken before any is freed; otherwise a kept block would be handed out again
    // and the list would never fill. With limit 6, eight blocks are freed, six stay and the last
    // two are turned away.
    for (uint32_t i = 0; i < c.limit + 2; ++i) blocks.push_back(vm().AllocBlock(c.length, nullptr));
    for (char* block : blocks) vm().FreeBlock(block);
    EXPECT_EQ(vm().freeCounts[c.size_class], c.limit) << c.size_class;

    // A kept block is reused first fit.
    char* again = vm().AllocBlock(c.length, nullptr);
    EXPECT_EQ(vm().freeCounts[c.size_class], c.limit > 0 ? c.limit - 1 : 0) << c.size_class;
    if (c.limit > 0) {
      EXPECT_EQ(again, blocks[c.limit - 1]) << c.size_class;  // the list head
    }
    vm().FreeBlock(again);
  }
}

TEST_F(VmBlockTest, LargeBlocksGoThroughTheContextsAllocator) {
  // Small blocks come from the engine's small-block allocator; larger ones reach the context's
  // AllocMemory and, never being kept, always its FreeMemory.
  const int allocations_before = vm().allocations;
  char* small = vm().AllocBlock(600, nullptr);
  EXPECT_EQ(vm().allocations, allocations_before);
  char* large = vm().AllocBlock(5000, nullptr);
  EXPECT_EQ(vm().allocations, allocations_before + 1);
  const int frees_before = vm().frees;
  vm().FreeBlock(small);
  EXPECT_EQ(vm().frees, frees_before);
  vm().FreeBlock(large);
  EXPECT_EQ(vm().frees, frees_before + 1);
  EXPECT_EQ(vm().freeCounts[15], 0u);
}

TEST_F(VmBlockTest, PooledTextsAndTheEmptyTextAreNeverFreed) {
  const char* pooled = vm().InternString("constant");
  const int frees_before = vm().frees;
  vm().FreeBlock(vm().emptyString);
  vm().FreeBlock(const_cast<char*>(pooled));
  EXPECT_EQ(vm().frees, frees_before);
  // The texts must not enter a free list either, where a later AllocBlock would hand them out and
  // overwrite a shared constant.
  for (uint32_t count : vm().freeCounts) EXPECT_EQ(count, 0u);
  EXPECT_STREQ(pooled, "constant");
}

TEST_F(VmBlockTest, ConcatStringsIntoItsOwnSource) {
  // The length includes the terminator: ten characters need 11.
  char* cell_text = vm().AllocBlock(11, "abcdefghij");
  void* cell = &cell_text;
  // The result needs 21 bytes and the block has 11, so a new one replaces it in the cell. Both
  // sources are the old block, which must stay readable until they are copied.
  vm().ConcatStrings(cell_text, cell_text, cell);
  EXPECT_STREQ(cell_text, "abcdefghijabcdefghij");

  // Room enough and no source in it: written in place.
  char* before = cell_text;
  vm().ConcatStrings("x", "y", cell);
  EXPECT_EQ(cell_text, before);
  EXPECT_STREQ(cell_text, "xy");
  vm().FreeBlock(cell_text);

  // A pooled destination gets a block of its own and the constant stays.
  const char* pooled = vm().InternString("left");
  char* pooled_cell = const_cast<char*>(pooled);
  vm().ConcatStrings(pooled, "+right", &pooled_cell);
  EXPECT_STREQ(pooled_cell, "left+right");
  EXPECT_STREQ(pooled, "left");
  // No pool owns the new text, so the FreeBlock below really releases it.
  EXPECT_EQ(vm().FindOwningStringPool(pooled_cell), nullptr);
  vm().FreeBlock(pooled_cell);
}

// A module reuses a text its root already pooled, but the root does not find texts pooled only in
// the module. Ownership is searched the other way too: from the root, a text in the module's pool
// is still traced to it.
TEST(ScriptContextTest, TextsArePooledOncePerChain) {
  test::ScriptModule m;
  const char* in_root = m.root()->InternString("shared");
  EXPECT_EQ(m.module()->InternString("shared"), in_root);
  EXPECT_EQ(m.module()->FindPooledString("shared"), in_root);
  const char* own = m.module()->InternString("module only");
  EXPECT_EQ(m.root()->FindPooledString("module only"), nullptr);
  EXPECT_EQ(m.module()->FindPooledString(own), own);
  EXPECT_EQ(m.module()->InternString(""), m.module()->pool.GetEmptyText());
  EXPECT_EQ(m.root()->FindOwningStringPool(own), &m.module()->pool);
  EXPECT_EQ(m.root()->FindOwningStringPool(in_root), &m.root()->pool);
  char* block = m.root()->AllocBlock(5, "heap");
  EXPECT_EQ(m.root()->FindOwningStringPool(block), nullptr);
  m.root()->FreeBlock(block);
}

TEST(ScriptContextTest, ChunkedPoolTextsStayPooled) {
  RefPtr<ScriptContext> vm = ScriptContext::CreateRoot();
  RefPtr<ScriptContext> small = ScriptContext::CreateChild(vm.Get(), 64);
  const char* text = nullptr;
  // With terminators the names take 10 * 14 + 54 * 15 = 950 bytes, enough to split this child's
  // pool into chunks. Ownership can then not be decided by one address range.
  for (int i = 0; i < 64; ++i) {
    const std::string name = "name number " + std::to_string(i);
    text = small->InternString(name.c_str());
  }
  ASSERT_FALSE(small->pool.IsContiguous());
  EXPECT_EQ(vm->FindOwningStringPool(text), &small->pool);
  vm->FreeBlock(const_cast<char*>(text));  // a pooled text: nothing happens
  EXPECT_STREQ(text, "name number 63");
}

// A typedef stores a context and a type index, so its target is registered first. Lookup follows
// chains to the end; kLookupKeepTypedef keeps ToInt but still resolves Chain to its class. Index
// 999 leads nowhere, so Missing yields the typedef itself.
TEST(ScriptContextTest, LookupTypeFollowsTypedefsEnumsAndTheTree) {
  test::ScriptModule m;
  ScriptContext* module = m.module();
  Class* target = m.AddClass("Target");
  auto* to_class = new TypedefType(module, "ToClass", module, target->GetIndex());
  module->AddType(to_class, 0);
  auto* chain = new TypedefType(module, "Chain", module, to_class->GetIndex());
  module->AddType(chain, 0);
  auto* to_int = new TypedefType(module, "ToInt", m.root(), m.root()->intType->GetIndex());
  module->AddType(to_int, 0);
  auto* missing = new TypedefType(module, "Missing", module, 999);
  module->AddType(missing, 0);
  Class* enumeration = module->RegisterEnum("Mode");
  ASSERT_NE(enumeration, nullptr);

  const struct {
    const char* name;
    uint32_t flags;
    VarType* expected;
  } cases[] = {
      {"Chain", 0, target},
      {"Chain", kLookupKeepTypedef, target},
      {"ToInt", 0, m.root()->intType},
      {"ToInt", kLookupKeepTypedef, to_int},
      {"Missing", 0, missing},
      {"Mode", 0, enumeration},
      {"Mode", kLookupEnumAsInt, m.root()->intType},
      {"Nothing", 0, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(module->LookupType(c.name, c.flags).type, c.expected) << c.name << " " << c.flags;
  }
  // The typedef ends at int, which is not a class.
  EXPECT_EQ(module->FindClassByName("ToInt", 0), nullptr);
  EXPECT_EQ(module->FindClassByName("Chain", 0), target);

  // The root sees the module's types only through the child search.
  EXPECT_EQ(m.root()->LookupType("Target", 0).type, nullptr);
  EXPECT_EQ(m.root()->LookupType("Target", kLookupChildren).type, target);
}

// A module may reuse a name of its root and then sees its own type, while the root keeps seeing
// the old one. Only a second type of that name in the same context is refused.
TEST(ScriptContextTest, AddTypeRefusesOnlyItsOwnDuplicates) {
  test::ScriptModule m;
  Class* shadow = new Class(m.module(), "Class", sizeof(Instance), nullptr);
  EXPECT_TRUE(m.module()->AddType(shadow, 0));
  EXPECT_EQ(m.module()->LookupType("Class", 0).type, shadow);
  EXPECT_EQ(m.root()->LookupType("Class", 0).type, m.root()->rootClass);

  Class* twice = new Class(m.module(), "Class", sizeof(Instance), nullptr);
  EXPECT_FALSE(m.module()->AddType(twice, 0));
  EXPECT_EQ(m.module()->types.Count(), shadow->GetIndex() + 1);
  // A refused type was not taken over, so the caller still has to delete it.
  delete twice;
}

TEST(ScriptContextTest, NamesWithHighBytesHashSignedAndStillMatch) {
  // Characters enter the hash as signed values, and each step multiplies by 37: "a\xFF" gives 97 *
  // 37 - 1 = 3588.
  EXPECT_EQ(HashTextKey("\x80"), static_cast<uint32_t>(-128));
  EXPECT_EQ(HashTextKey("a\xFF"), static_cast<uint32_t>('a' * 37 - 1));
  test::ScriptModule m;
  Class* accented = m.AddClass("Caf\xC3\xA9");
  // A separate buffer, so the match must come from the characters and not from the pointer.
  const std::string copy = "Caf\xC3\xA9";
  EXPECT_EQ(m.module()->LookupType(copy.c_str(), 0).type, accented);
}

}  // namespace
}  // namespace tsr
