// The table form of declarations: what the two newer row fields, text
// options and category sort orders, give the declarations, and that every
// category group is closed after its rows.
#include "reflection/variables/variable_table.h"

#include <gtest/gtest.h>

#include <string>

#include "reflection/classes/base_class.h"
#include "reflection/variables/variable_decl.h"

namespace tsr {
namespace {

// The empty last entry ends each table, so both give two options.
const ParmEnum kModes[] = {{"Fast"}, {"Exact", "Slower, exact"}, {}};
const ParmEnumInteger kLevels[] = {{"Low", 0}, {"High", 2}, {}};

TEST(VariableTableTest, TextOptionsAndCategorySortOrdersReachTheDeclarations) {
  // Registration writes each row's position through its index pointer. Starting from kNotFound
  // proves that the 0 and 1 checked below were written; the variables are static because the
  // static rows hold their addresses.
  static uint32_t mode_index = BaseClass::kNotFound;
  static uint32_t level_index = BaseClass::kNotFound;
  // "Level" names the same category as "Mode" with another sort order, 99 against 7, to provoke a
  // conflict. "Plain" names no category and follows a row that does, so it would show a group that
  // stayed open.
  static const VariableRow kRows[] = {
      {.type = VariableType::kString,
       .name = "Mode",
       .default_text = "Fast",
       .editor_kind = "combobox",
       .category = "Quality",
       .index = &mode_index,
       .text_options = kModes,
       .category_sort_order = 7},
      {.type = VariableType::kInteger,
       .name = "Level",
       .printed_default = 2,
       .editor_kind = "combobox",
       .options = kLevels,
       .category = "Quality",
       .index = &level_index,
       .category_sort_order = 99},
      {.type = VariableType::kScalar,
       .name = "Scale",
       .printed_float_default = 0.01,
       .category = "Size",
       .category_sort_order = 3},
      {.type = VariableType::kBoolean, .name = "Plain"},
  };
  BaseClass descriptor("Table", nullptr);
  RegisterVariableRows(descriptor, nullptr, nullptr, kRows, nullptr);

  ASSERT_EQ(descriptor.GetVariableCount(), 4u);
  EXPECT_EQ(mode_index, 0u);
  EXPECT_EQ(level_index, 1u);
  const VariableDecl& mode = descriptor.GetVariable(0);
  ASSERT_EQ(mode.options.Count(), 2u);
  EXPECT_STREQ(mode.options[1]->name, "Exact");
  EXPECT_STREQ(mode.options[1]->description, "Slower, exact");
  // A text option has no integer form and yields null here, whereas the integer option below
  // yields its value.
  EXPECT_EQ(mode.options[1]->AsInteger(), nullptr);
  const VariableDecl& level = descriptor.GetVariable(1);
  // The numeric default 2 becomes text at registration; the float 0.01 is likewise printed, with
  // six decimals.
  EXPECT_STREQ(level.default_text, "2");
  ASSERT_EQ(level.options.Count(), 2u);
  EXPECT_EQ(level.options[1]->AsInteger()->value, 2);
  EXPECT_STREQ(descriptor.GetVariable(2).default_text, "0.010000");
  EXPECT_EQ(descriptor.GetVariable(2).decimals, 3);

  // A category keeps the sort order it was first named with.
  const auto& categories = descriptor.GetCategories();
  // Three rows name a category but two share one, which gives two entries, indexed by first
  // appearance.
  ASSERT_EQ(categories.Count(), 2u);
  EXPECT_STREQ(categories[0].name, "Quality");
  EXPECT_EQ(categories[0].sort_order, 7);
  EXPECT_STREQ(categories[1].name, "Size");
  EXPECT_EQ(categories[1].sort_order, 3);
  EXPECT_EQ(descriptor.GetVariable(1).category, 0);
  EXPECT_EQ(descriptor.GetVariable(2).category, 1);
  EXPECT_EQ(descriptor.GetVariable(3).category, kNoCategory);
  // The current category is reached without a descriptor, so a group left open here could affect
  // variables registered later for another class.
  EXPECT_EQ(VariableCategories::GetCurrentCategory(), -1);
}

}  // namespace
}  // namespace tsr
