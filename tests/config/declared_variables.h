/*
 * ExpectVariables walks a descriptor's variables in step with a vector of expected rows, so the
 * rows have to stand in declaration order.
 */
#pragma once
// Checks a descriptor's declaration table against the table a test writes
// down, field by field, telling a missing text (none) from the empty one.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type.h"

namespace tsr::test {

// Filled by brace lists in this field order, so moving a field changes the meaning of the rows in
// the tests.
struct ExpectedVariable {
  VariableType type;
  const char* name;
  const char* default_text;  // null: none
  const char* editor_kind;
  const char* range_text;
  const char* description;
  const char* category;  // null: none
};

// The quotes keep an empty text, shown as "", apart from a null one, shown as (none).
inline std::string Shown(const char* text) {
  return text ? "\"" + std::string(text) + "\"" : "(none)";
}

// kNoCategory is tested first because it is no index into the category list.
inline const char* CategoryName(const BaseClass& descriptor, const VariableDecl& decl) {
  return decl.category == kNoCategory ? nullptr : descriptor.GetCategories()[decl.category].name;
}

inline void ExpectVariables(const BaseClass& descriptor,
                            const std::vector<ExpectedVariable>& expected) {
  // Stops here on a different count, as the loop would otherwise ask for variables that do not
  // exist.
  ASSERT_EQ(descriptor.GetVariableCount(), expected.size());
  for (uint32_t i = 0; i < expected.size(); ++i) {
    const ExpectedVariable& want = expected[i];
    const VariableDecl& decl = descriptor.GetVariable(i);
    SCOPED_TRACE(want.name);
    EXPECT_EQ(decl.index, i);
    // The lookup by name has to lead back to the same position, so a name declared twice fails for
    // one of its rows.
    EXPECT_EQ(descriptor.FindVariable(want.name), i);
    EXPECT_EQ(decl.type, want.type);
    EXPECT_EQ(Shown(decl.name), Shown(want.name));
    EXPECT_EQ(Shown(decl.default_text), Shown(want.default_text));
    EXPECT_EQ(Shown(decl.editor_kind), Shown(want.editor_kind));
    EXPECT_EQ(Shown(decl.range_text), Shown(want.range_text));
    EXPECT_EQ(Shown(decl.description), Shown(want.description));
    EXPECT_EQ(Shown(CategoryName(descriptor, decl)), Shown(want.category));
    // Rows have no field for decimals or flags; a variable that sets either cannot pass this
    // helper.
    EXPECT_EQ(decl.decimals, 0);
    EXPECT_EQ(decl.flags, 0);
  }
}

}  // namespace tsr::test
