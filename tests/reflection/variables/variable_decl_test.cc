/*
 * Drives reflected values at two levels: raw storage blocks handled by type code, and VariableDecl
 * records that carry a default value and an option list. The value tests take a block through
 * InitVariableValue or CloneVariableValue and on to DestroyVariableValue, using reference counts
 * and data pointers to tell owned data from shared data. The declaration tests mostly start from
 * MakeDecl and then look up, copy or move the result. Option lists point into the static tables
 * instead of copying entries, so those tables must outlive the declarations.
 */
#include "reflection/variables/variable_decl.h"

#include <cstring>

#include <gtest/gtest.h>

#include "system/containers/generic_array.h"
#include "system/memory/small_block_allocator.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

TEST(VariableTypeTest, StorageSizesAndAlignments) {
  struct Case {
    VariableType type;
    uint32_t size;
    uint32_t alignment;
  };
  // Size and alignment 0 mark a type without built-in storage, and an array of such an element has
  // none either: kMatrix34 and kMatrix34Array are both 0. A matrix is 16 floats, 16 * 4 = 64
  // bytes, yet needs only the alignment of one float.
  const Case cases[] = {
      {VariableType::kNull, 0, 0},
      {VariableType::kScalar, 4, 4},
      {VariableType::kVector2, 8, 4},
      {VariableType::kVector3, 12, 4},
      {VariableType::kMatrix, 64, 4},
      {VariableType::kMatrix34, 0, 0},
      {VariableType::kColor, 16, 4},
      {VariableType::kTexture, 0, 0},
      {VariableType::kBoolean, 1, 1},
      {VariableType::kString, 8, 8},
      {VariableType::kPointer, 8, 8},
      {VariableType::kResourceName, 8, 8},
      {VariableType::kArray, 0, 0},
      {VariableType::kScalarArray, 16, 8},
      {VariableType::kMatrix34Array, 0, 0},
      {VariableType::kTextureArray, 0, 0},
      {VariableType::kObjectArray, 16, 8},
      {static_cast<VariableType>(16), 0, 0},
      {static_cast<VariableType>(0x90), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VariableStorageSize(c.type), c.size) << TypeCode(c.type);
    EXPECT_EQ(VariableStorageAlignment(c.type), c.alignment) << TypeCode(c.type);
  }
  EXPECT_EQ(ArrayOf(VariableType::kResourceName), VariableType::kResourceNameArray);
}

TEST(VariableValueTest, InitGivesZeroIdentityAndEmpty) {
  alignas(8) unsigned char block[64];
  // The 0xCD fill exposes any byte that initialisation skips; over fresh zeroed memory a forgotten
  // field could pass as a valid zero.
  std::memset(block, 0xCD, sizeof(block));
  ASSERT_EQ(InitVariableValue(block, VariableType::kMatrix), block);
  // This pointer stays valid for the colour check below, since the same block is filled and
  // initialised again for each type.
  const float* m = reinterpret_cast<const float*>(block);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], identity[i]) << i;

  std::memset(block, 0xCD, sizeof(block));
  ASSERT_EQ(InitVariableValue(block, VariableType::kColor), block);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i], 0.0f);

  std::memset(block, 0xCD, sizeof(block));
  ASSERT_EQ(InitVariableValue(block, VariableType::kStringArray), block);
  const auto* array = reinterpret_cast<const GenericArray<DynStringBase>*>(block);
  EXPECT_EQ(array->Count(), 0u);
  EXPECT_EQ(array->Capacity(), 0u);
  EXPECT_EQ(array->Data(), nullptr);

  // Success returns the block itself, so null is the sign of refusal, given here for a missing
  // block and for a type without storage.
  EXPECT_EQ(InitVariableValue(nullptr, VariableType::kScalar), nullptr);
  EXPECT_EQ(InitVariableValue(block, VariableType::kMatrix34), nullptr);
}

TEST(VariableValueTest, StringCopyOwnsItsTextArrayCopySharesTexts) {
  DynStringBase source("text");
  void* copy = CloneVariableValue(VariableType::kString, &source);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(static_cast<DynStringBase*>(copy)->c_str(), "text");
  // Equal text at a different address shows that the clone has its own buffer.
  EXPECT_NE(static_cast<DynStringBase*>(copy)->data(), source.data());
  EXPECT_TRUE(DestroyVariableValue(VariableType::kString, copy, nullptr));

  // An empty string holds no buffer, and its clone must keep the null pointer too.
  DynStringBase empty;
  copy = CloneVariableValue(VariableType::kString, &empty);
  EXPECT_EQ(static_cast<DynStringBase*>(copy)->data(), nullptr);
  DestroyVariableValue(VariableType::kString, copy, nullptr);

  GenericArray<DynStringBase> strings;
  strings.Push(DynStringBase("a"));
  strings.Push(DynStringBase("b"));
  auto* copied = static_cast<GenericArray<DynStringBase>*>(
      CloneVariableValue(VariableType::kStringArray, &strings));
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->Count(), 2u);
  // The array clone gets its own element storage, but each string in it still refers to the
  // source's text, as the equal data pointers on the next line show.
  EXPECT_NE(copied->Data(), strings.Data());
  EXPECT_EQ((*copied)[1].data(), strings[1].data());
  EXPECT_TRUE(DestroyVariableValue(VariableType::kStringArray, copied, nullptr));
  // Destroying the clone may give up only its share of the texts; the source must still read "b"
  // afterwards.
  EXPECT_STREQ(strings[1].c_str(), "b");
}

TEST(VariableValueTest, ReferencesAreCountedThroughCopyAndDestroy) {
  ResourceName name;
  ResourceNameCreate(name, 42, DynStringBase("p"), -1);
  void* copy = CloneVariableValue(VariableType::kResourceName, &name);
  EXPECT_EQ(name->RefCount(), 2);

  GenericArray<ResourceName> names;
  names.Push(name);
  // The empty reference checks that copying and destroying an array cope with an element that
  // points to nothing.
  names.Push(ResourceName());
  void* array_copy = CloneVariableValue(VariableType::kResourceNameArray, &names);
  // The count goes from 2 to 3 when name is pushed into names, and to 4 when the array is cloned.
  EXPECT_EQ(name->RefCount(), 4);

  EXPECT_TRUE(DestroyVariableValue(VariableType::kResourceName, copy, nullptr));
  EXPECT_TRUE(DestroyVariableValue(VariableType::kResourceNameArray, array_copy, nullptr));
  // Each destroy drops one reference, 4 - 2 = 2, leaving name itself and the element in names.
  EXPECT_EQ(name->RefCount(), 2);
}

// Forwards to GlobalAllocator and counts frees, so a test can tell whether a destroy went through
// the allocator it passed in.
class CountingAllocator : public ValueAllocator {
 public:
  void* Allocate(uint64_t size, uint32_t alignment) override {
    return GlobalAllocator->Alloc(static_cast<uint32_t>(size));
  }
  void Free(void* block) override {
    ++frees;
    GlobalAllocator->Free(block);
  }
  int frees = 0;
};

TEST(VariableValueTest, DestroyUsesTheGivenAllocatorAndRefusesCustomTypes) {
  CountingAllocator allocator;
  void* block = allocator.Allocate(16, 8);
  InitVariableValue(block, VariableType::kIntegerArray);
  // Pushing an element gives the array storage besides its 16-byte header. The count of 1 after
  // the destroy shows that only the header block is returned through the given allocator.
  static_cast<GenericArray<int32_t>*>(block)->Push(5);
  EXPECT_TRUE(DestroyVariableValue(VariableType::kIntegerArray, block, &allocator));
  EXPECT_EQ(allocator.frees, 1);

  unsigned char custom[16] = {1, 2, 3};
  // The last two codes are the first two plus 128. Destroy must refuse all four and leave the
  // block alone: custom lives on the stack, so handing it to an allocator would be an error.
  for (uint32_t code : {6u, 9u, 134u, 137u}) {
    EXPECT_FALSE(DestroyVariableValue(static_cast<VariableType>(code), custom, &allocator));
  }
  EXPECT_EQ(allocator.frees, 1);
  EXPECT_EQ(custom[2], 3);
}

// Value 1 appears twice to test which match wins, and the empty name at index 3 ends the list,
// which puts "AfterEnd" out of reach.
const ParmEnumInteger kFlagOptions[] = {
    {"ISHorizontalTile", 1}, {"ISVerticalTile", 2}, {"BothAgain", 1}, {"", 8}, {"AfterEnd", 9}, {}};
const ParmEnum kTextOptions[] = {{"SYNC_LOAD"}, {"ASYNC_IMMED", "Loads at once"}, {nullptr}};

// Builds a flags declaration over the given options, which may be null. The default is passed only
// as the text "1"; default_value stays null until a test sets it.
VariableDecl MakeDecl(const ParmEnumInteger* options) {
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kFlags, "Tiling", 0, "1", "flags", nullptr, nullptr, options,
                        0);
  return decl;
}

TEST(VariableDeclTest, OptionListsEndAtAnEmptyName) {
  VariableDecl decl = MakeDecl(kFlagOptions);
  ASSERT_EQ(decl.options.Count(), 3u);
  EXPECT_EQ(decl.index, 0);
  EXPECT_EQ(decl.category, kNoCategory);
  EXPECT_EQ(decl.default_value, nullptr);
  // Starting at index 3 makes the end marker the first entry, so the list is empty, just as for a
  // null table.
  EXPECT_EQ(MakeDecl(kFlagOptions + 3).options.Count(), 0u);
  EXPECT_EQ(MakeDecl(nullptr).options.Count(), 0u);
}

TEST(VariableDeclTest, IntegerLookupsTakeTheFirstMatch) {
  VariableDecl decl = MakeDecl(kFlagOptions);
  EXPECT_STREQ(decl.FindEnumNameByInt(1), "ISHorizontalTile");
  EXPECT_STREQ(decl.FindEnumNameByFloat(2.0f), "ISVerticalTile");
  // A float must equal an option's value exactly: 2.5 is not cut down to 2.
  EXPECT_EQ(decl.FindEnumNameByFloat(2.5f), nullptr);
  EXPECT_EQ(decl.FindEnumNameByInt(9), nullptr);  // after the end marker
  // The preset -5 shows whether a lookup wrote its output: a match stores 1, while a failed lookup
  // must leave the caller's value as it was. Names are matched with case.
  int32_t value = -5;
  EXPECT_EQ(decl.FindEnumValueByName("BothAgain", &value), &kFlagOptions[2]);
  EXPECT_EQ(value, 1);
  value = -5;
  EXPECT_EQ(decl.FindEnumValueByName("bothagain", &value), nullptr);
  EXPECT_EQ(value, -5);
  EXPECT_EQ(decl.FindEnumByName(nullptr), nullptr);
}

TEST(VariableDeclTest, TextOptionsAreNotReadAsIntegers) {
  VariableDecl decl;
  decl.ConstructTextEnum(VariableType::kString, "Mode", 0, "SYNC_LOAD", nullptr, nullptr, nullptr,
                         kTextOptions, 0);
  ASSERT_EQ(decl.options.Count(), 2u);
  EXPECT_EQ(decl.FindEnumByName("ASYNC_IMMED"), &kTextOptions[1]);
  int32_t value = 3;
  // The option exists, as the lookup by name shows, but it carries no integer. The value lookup
  // therefore fails and leaves 3 in place, and a search for 0 does not match it either.
  EXPECT_EQ(decl.FindEnumValueByName("ASYNC_IMMED", &value), nullptr);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(decl.FindEnumNameByInt(0), nullptr);
}

TEST(VariableDeclTest, CopiesDeepCopyDefaultsAndMovesTakeThem) {
  VariableDecl source = MakeDecl(kFlagOptions);
  VariableDecl no_default(source);
  EXPECT_EQ(no_default.default_value, nullptr);
  EXPECT_EQ(no_default.options.Count(), 3u);

  // The default is set by hand here because construction left it null; the copy above covers the
  // null case.
  source.default_value = GlobalAllocator->Alloc(4);
  *static_cast<uint32_t*>(source.default_value) = 3;
  VariableDecl copy(source);
  ASSERT_NE(copy.default_value, nullptr);
  EXPECT_NE(copy.default_value, source.default_value);
  EXPECT_EQ(*static_cast<uint32_t*>(copy.default_value), 3u);

  // Assignment replaces the old contents: the options stay at 3 instead of growing to 6.
  no_default = source;  // assignment onto an existing declaration
  EXPECT_EQ(*static_cast<uint32_t*>(no_default.default_value), 3u);
  EXPECT_EQ(no_default.options.Count(), 3u);

  // A move hands over the same block and nulls the source's pointer, so two declarations never
  // hold one default.
  void* taken = source.default_value;
  VariableDecl moved(std::move(source));
  EXPECT_EQ(moved.default_value, taken);
  EXPECT_EQ(source.default_value, nullptr);  // NOLINT: moved-from state is defined
  EXPECT_EQ(source.options.Count(), 0u);
  EXPECT_EQ(moved.options.Count(), 3u);

  VariableDecl part;
  // Takes the name and a separate copy of the default, but leaves the options and editor_kind
  // unset.
  part.CopyValuePart(moved);
  EXPECT_STREQ(part.name, "Tiling");
  EXPECT_NE(part.default_value, moved.default_value);
  EXPECT_EQ(part.options.Count(), 0u);
  EXPECT_EQ(part.editor_kind, nullptr);
}

}  // namespace
}  // namespace tsr
