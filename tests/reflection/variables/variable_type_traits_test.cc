#include "reflection/variables/variable_type_traits.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tsr {
namespace {

// The visitor and the table must agree on every code: a code the visitor
// misses, or a row whose C++ type is not the stored block, breaks every
// operation written on top of them.
TEST(VariableTypeTraitsTest, VisitorReachesExactlyTheCodesWithStorage) {
  for (uint32_t code = 0; code < 256; ++code) {
    const auto type = static_cast<VariableType>(code);
    uint32_t visited_size = 0;
    const bool visited = VisitStoredType(type, [&](auto row) {
      using Row = decltype(row);
      EXPECT_EQ(Row::kCode, type);
      visited_size = sizeof(typename Row::Type);
      return true;
    });
    EXPECT_EQ(visited, HasBuiltInStorage(type)) << code;
    if (visited) {
      EXPECT_EQ(visited_size, VariableStorageSize(type)) << code;
    }
  }
}

TEST(VariableTypeTraitsTest, ArrayRulesFollowTheElementRow) {
  struct Case {
    VariableType element;
    bool array_text;
    bool inheritable;
    bool element_values;
  };
  const Case cases[] = {
      {VariableType::kScalar, true, true, true},
      {VariableType::kColor, false, true, true},
      {VariableType::kMatrix, false, false, true},
      {VariableType::kBoolean, false, true, true},
      {VariableType::kFlags, false, false, false},
      {VariableType::kPointer, false, false, false},
      {VariableType::kObject, false, false, false},
      {VariableType::kTexture, false, false, false},
      {VariableType::kResourceName, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TypeCode(c.element));
    EXPECT_EQ(HasArrayTextForm(c.element), c.array_text);
    EXPECT_FALSE(HasArrayTextForm(ArrayOf(c.element)));
    EXPECT_EQ(IsInheritableArrayType(ArrayOf(c.element)), c.inheritable);
    EXPECT_FALSE(IsInheritableArrayType(c.element));
    EXPECT_EQ(HasElementValues(c.element), c.element_values);
  }
  EXPECT_EQ(FloatCount(VariableType::kMatrixArray), 16u);
  EXPECT_EQ(FloatCount(VariableType::kInteger), 0u);
}

}  // namespace
}  // namespace tsr
