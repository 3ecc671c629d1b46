/*
 * Passes a small table of ConfigVariable rows through RegisterConfigVariables and reads the
 * declarations back from the descriptor. Defaults and ranges given as numbers must arrive as
 * texts, and the stored default values must agree with them.
 */
#include "config/support/config_variable_table.h"

#include <gtest/gtest.h>

#include <string>

#include "reflection/classes/base_class.h"

namespace tsr {
namespace {

// Turns null into a visible word, since a std::string cannot be built from a null pointer.
std::string ShownOrNone(const char* text) {
  return text ? text : "(none)";
}

TEST(ConfigVariableTableTest, PrintedNumbersBecomeTheDeclaredTexts) {
  // Floats are printed with six decimals, so 50.0 becomes "50.000000" and 0.01f, slightly off as a
  // double, still becomes "0.010000". The last row gives its texts directly and they stay as
  // written.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "Count",
       .printed_default = -7,
       .printed_range = IntRange{1, 8, 1}},
      {.type = VariableType::kScalar, .name = "Whole", .printed_float_default = 50.0},
      {.type = VariableType::kScalar,
       .name = "Small",
       .printed_float_default = static_cast<double>(0.01f)},
      {.type = VariableType::kInteger, .name = "Literal", .default_text = "3", .range_text = "0 4"},
  };
  struct Expected {
    const char* default_text;
    const char* range_text;
  };
  const Expected expected[] = {
      {"-7", "1 8 1"},
      {"50.000000", nullptr},
      {"0.010000", nullptr},
      {"3", "0 4"},
  };
  BaseClass descriptor("Printed", nullptr);
  RegisterConfigVariables(descriptor, nullptr, nullptr, kRows, nullptr);
  ASSERT_EQ(descriptor.GetVariableCount(), std::size(expected));
  for (uint32_t i = 0; i < descriptor.GetVariableCount(); ++i) {
    const VariableDecl& decl = descriptor.GetVariable(i);
    EXPECT_EQ(ShownOrNone(decl.default_text), ShownOrNone(expected[i].default_text)) << decl.name;
    EXPECT_EQ(ShownOrNone(decl.range_text), ShownOrNone(expected[i].range_text)) << decl.name;
  }
  // default_value is untyped, so the cast has to match the declared type: int32_t for kInteger,
  // float for kScalar.
  EXPECT_EQ(*static_cast<const int32_t*>(descriptor.GetVariable(0).default_value), -7);
  EXPECT_FLOAT_EQ(*static_cast<const float*>(descriptor.GetVariable(2).default_value), 0.01f);
}

}  // namespace
}  // namespace tsr
