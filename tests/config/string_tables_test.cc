/*
 * Checks how string table item descriptors declare their variables and where descriptor memory
 * comes from. A small derived item class stands for a game's extension and is registered both with
 * and without a source descriptor. The current category is static state shared between
 * descriptors, so the tests set it on purpose and look at what registration does with it. The
 * memory checks compare heap block counts and block addresses around one create and delete.
 */
#include "config/strings/string_tables.h"

#include <gtest/gtest.h>

#include <memory>

#include "config/support/config_variable_table.h"
#include "reflection/classes/class_registrator.h"
#include "support/reflection/registrators.h"
#include "system/memory/memory.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {
namespace {

// A game's item class, declaring its own variable after the inherited Id.
class GameStringItemClass : public StringTableItemClass {
  TSR_TYPED_ITEM(GameStringItemClass, StringTableItemClass);

 public:
  using StringTableItemClass::StringTableItemClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override {
    static const ConfigVariable kRows[] = {
        {.type = VariableType::kString, .name = "Speaker", .editor_kind = "editbox"},
    };
    // The base class given as template argument has its Id declared ahead of kRows, so Speaker
    // gets index 1 whether or not a source is passed.
    RegisterConfigVariables<StringTableItemClass>(*this, registry, parent, kRows, &FindObjectClass);
  }
};

// The no-category marker is not a valid index into the category list, so it is turned into null
// before the lookup.
const char* CategoryOf(const BaseClass& descriptor, uint32_t index) {
  const uint8_t category = descriptor.GetVariable(index).category;
  return category == kNoCategory ? nullptr : descriptor.GetCategories()[category].name;
}

TEST(StringTableItemTest, ADerivedItemKeepsIdFirstInItsCategoryAndAddsItsOwnOutside) {
  StringTableItemClass item("StringTableItem", nullptr);
  item.RegisterVariables(nullptr, nullptr);

  const BaseClass* const sources[] = {&item, nullptr};
  for (const BaseClass* source : sources) {
    SCOPED_TRACE(source ? "item descriptor as source" : "no source");
    GameStringItemClass derived("GameStringItem", nullptr);
    VariableCategories::SetCurrentCategory(0);  // left current by another descriptor
    derived.RegisterVariables(nullptr, source);
    ASSERT_EQ(derived.GetVariableCount(), 2u);
    EXPECT_STREQ(derived.GetVariable(0).name, "Id");
    EXPECT_STREQ(CategoryOf(derived, 0), "Default");
    EXPECT_STREQ(derived.GetVariable(1).name, "Speaker");
    EXPECT_EQ(CategoryOf(derived, 1), nullptr);
    EXPECT_EQ(derived.FindVariable("Speaker"), 1u);
  }
}

// With itself as source the descriptor must not declare again: still one variable, Id at index 0,
// and one category.
TEST(StringTableItemTest, ItsOwnDescriptorAsSourceOnlyCopies) {
  StringTableItemClass item("StringTableItem", nullptr);
  item.RegisterVariables(nullptr, nullptr);
  // A value that registration would not leave behind by itself; finding 7 afterwards proves the
  // current category was not touched.
  VariableCategories::SetCurrentCategory(7);
  item.RegisterVariables(nullptr, &item);
  EXPECT_EQ(item.GetVariableCount(), 1u);
  EXPECT_EQ(item.FindVariable("Id"), 0u);
  EXPECT_EQ(item.GetCategories().Count(), 1u);
  EXPECT_EQ(VariableCategories::GetCurrentCategory(), 7);  // no category set again
  // Puts the shared category back to none so that later registrations do not start from 7.
  VariableCategories::SetCurrentCategory(-1);
}

template <class Descriptor>
void ExpectGlobalAllocatorMemory() {
  SCOPED_TRACE(Descriptor::kClassName);
  const BaseClassRegistrator* registrator =
      test::RegistratorOf(Descriptor::kClassHash, "GameProject");
  // A failed ASSERT leaves only this helper, so the checks for the other descriptor types still
  // run.
  ASSERT_NE(registrator, nullptr);
  // A page of this size is in place, so no superblock is taken below.
  GlobalAllocator->Free(GlobalAllocator->Alloc(sizeof(Descriptor)));
  const int64_t heap_blocks = GetHeapBlockCount();
  BaseClass* descriptor = registrator->CreateClass();
  ASSERT_NE(descriptor, nullptr);
  // An unchanged count means the descriptor came out of the page prepared above and not from a new
  // heap block.
  EXPECT_EQ(GetHeapBlockCount(), heap_blocks);
  delete descriptor;
  EXPECT_EQ(GetHeapBlockCount(), heap_blocks);
  // The freed block is the next the allocator hands out for that size.
  void* again = GlobalAllocator->Alloc(sizeof(Descriptor));
  EXPECT_EQ(again, static_cast<void*>(descriptor));
  GlobalAllocator->Free(again);
}

TEST(StringTableDescriptorsTest, MemoryComesFromAndGoesBackToTheGlobalAllocator) {
  ExpectGlobalAllocatorMemory<StringTableItemClass>();
  ExpectGlobalAllocatorMemory<StringTableClass>();
  ExpectGlobalAllocatorMemory<StringTableRuntimeClass>();
}

}  // namespace
}  // namespace tsr
