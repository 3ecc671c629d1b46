/*
 * Checks when two stored values count as equal. ValuesEqual gets a type and two untyped pointers,
 * so the type passed must match what the pointers refer to. Strings and resource names are
 * compared by content, numbers exactly except that NaN matches anything, objects by identity, and
 * arrays by count and then by the rule of their elements.
 */
#include "reflection/values/value_compare.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "reflection/container_test_classes.h"
#include "reflection/containers/base_source.h"
#include "system/containers/generic_array.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ValueCompareTest, StringsCompareByTextWithNullAsEmpty) {
  DynStringBase null_string;
  DynStringBase empty("");
  DynStringBase a("abc");
  // Shares the text of the first string, whereas the temporary "abc" further down is built
  // separately; both must be equal to it.
  DynStringBase shared = a;
  EXPECT_TRUE(StringEquals(null_string, empty));
  EXPECT_TRUE(StringEquals(a, shared));
  EXPECT_TRUE(StringEquals(a, DynStringBase("abc")));
  EXPECT_FALSE(StringEquals(a, DynStringBase("abd")));
  EXPECT_FALSE(StringEquals(a, null_string));
  EXPECT_TRUE(ValuesEqual(VariableType::kString, &null_string, &empty));
}

TEST(ValueCompareTest, SingleValuesCompareExactlyAndNaNNeverDiffers) {
  struct Case {
    VariableType type;
    // Always four floats, so one table serves scalars up to colours; components not listed are 0.
    float a[4];
    float b[4];
    bool equal;
  };
  // NaN is judged per component: {1, NaN, 3} equals {1, 9, 3} because the other two agree. Zero
  // and negative zero are equal as numbers although their bits differ, so comparing raw memory
  // would not do.
  const Case cases[] = {
      {VariableType::kScalar, {1}, {1}, true},
      {VariableType::kScalar, {1}, {1.0001f}, false},
      {VariableType::kScalar, {kNaN}, {3}, true},
      {VariableType::kVector2, {1, 2}, {1, 3}, false},
      {VariableType::kVector3, {1, kNaN, 3}, {1, 9, 3}, true},
      {VariableType::kVector4, {1, 2, 3, 4}, {1, 2, 3, 5}, false},
      {VariableType::kColor, {0, 0, 0, 1}, {0, 0, 0, 1}, true},
      {VariableType::kScalar, {0.0f}, {-0.0f}, true},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(ValuesEqual(test.type, test.a, test.b), test.equal)
        << TypeCode(test.type) << " " << test.a[0];
  }
  // The same 32-bit variables serve for integers and flags.
  int32_t x = 4, y = 4, z = -4;
  EXPECT_TRUE(ValuesEqual(VariableType::kInteger, &x, &y));
  EXPECT_FALSE(ValuesEqual(VariableType::kFlags, &x, &z));
  bool t = true, f = false;
  EXPECT_FALSE(ValuesEqual(VariableType::kBoolean, &t, &f));
  // Types without storage have nothing to differ in.
  EXPECT_TRUE(ValuesEqual(VariableType::kMatrix34, &x, &z));
}

TEST(ValueCompareTest, ArraysCompareCountsThenElements) {
  GenericArray<float> short_floats, long_floats;
  for (float v : {1.0f, 2.0f}) short_floats.Push(v);
  for (float v : {1.0f, 2.0f, 3.0f}) long_floats.Push(v);
  // The first two elements agree, so the count alone makes these arrays differ.
  EXPECT_FALSE(ValuesEqual(VariableType::kScalarArray, &short_floats, &long_floats));
  long_floats.PopBack();
  EXPECT_TRUE(ValuesEqual(VariableType::kScalarArray, &short_floats, &long_floats));
  // The NaN rule holds inside arrays as well: 2 against NaN is no difference.
  long_floats[1] = kNaN;
  EXPECT_TRUE(ValuesEqual(VariableType::kScalarArray, &short_floats, &long_floats));

  GenericArray<DynStringBase> empty_a, empty_b;
  EXPECT_TRUE(ValuesEqual(VariableType::kStringArray, &empty_a, &empty_b));
  // One null and one empty string: the counts match and the elements are equal by text.
  empty_a.Push(DynStringBase());
  empty_b.Push(DynStringBase(""));
  EXPECT_TRUE(ValuesEqual(VariableType::kStringArray, &empty_a, &empty_b));

  GenericArray<Vector3> va, vb;
  va.Push(Vector3{1, 2, 3});
  vb.Push(Vector3{1, 2, 4});
  EXPECT_FALSE(ValuesEqual(VariableType::kVector3Array, &va, &vb));

  ResourceName n1, n2;
  // The names are built in separate calls, so equality has to come from GUID and index and not
  // from using the same object.
  ResourceNameFromText(n1, "{00000000000000AB}a");
  ResourceNameFromText(n2, "{00000000000000AB}a");
  GenericArray<ResourceName> ra, rb;
  ra.Push(n1);
  rb.Push(n2);
  EXPECT_TRUE(ValuesEqual(VariableType::kResourceNameArray, &ra, &rb));
  EXPECT_TRUE(ValuesEqual(VariableType::kResourceName, &n1, &n2));
}

TEST(ValueCompareTest, ObjectsCompareByIdentityNotContent) {
  // Declared before the references so that it is destroyed after the sources, which were given a
  // pointer to one of its members.
  test::ContainerTestClasses classes;
  RefPtr<SharedItem> a(new BaseSource(&classes.full));
  RefPtr<SharedItem> b(new BaseSource(&classes.full));
  RefPtr<SharedItem> same = a;
  EXPECT_FALSE(ValuesEqual(VariableType::kObject, &a, &b));
  EXPECT_TRUE(ValuesEqual(VariableType::kObject, &a, &same));
  GenericArray<RefPtr<SharedItem>> xs, ys;
  // The two sources were built from the same descriptor but are separate objects, so the arrays
  // differ although their counts agree.
  xs.Push(a);
  ys.Push(b);
  EXPECT_FALSE(ValuesEqual(VariableType::kObjectArray, &xs, &ys));
}

}  // namespace
}  // namespace tsr
