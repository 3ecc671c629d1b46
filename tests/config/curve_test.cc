// Keyed curves: appending, removing and clearing keys keep keys and values paired; the
// Catmull-Rom curve's key search and virtual end points.

#include "config/support/curve.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace tsr {
namespace {

// Keys and values all differ, so a value that ends up beside the wrong key is noticed.
Curve<float> TwoKeys() {
  Curve<float> curve;
  curve.Append(0.0f, 5.0f);
  curve.Append(2.0f, 7.0f);
  return curve;
}

// The counts are asserted first because the loop indexes both arrays. A failed assertion leaves
// only this helper; the calling test goes on.
void ExpectKeys(const Curve<float>& curve, std::initializer_list<std::pair<float, float>> keys) {
  ASSERT_EQ(curve.values.Count(), keys.size());
  ASSERT_EQ(curve.keys.Count(), keys.size());
  uint32_t i = 0;
  for (const auto& [position, value] : keys) {
    EXPECT_EQ(curve.keys[i], position) << i;
    EXPECT_EQ(curve.values[i], value) << i;
    ++i;
  }
}

TEST(CurveTest, AppendKeyRepeatsTheFirstValueBehindTheLastKey) {
  Curve<float> curve = TwoKeys();
  // The argument is a distance from the last key: 2.0 + 0.5 gives 2.5, with the first value 5.0
  // repeated there. The result is the new key's index.
  EXPECT_EQ(curve.AppendKey(0.5f), 2);
  ExpectKeys(curve, {{0.0f, 5.0f}, {2.0f, 7.0f}, {2.5f, 5.0f}});

  curve.RemoveKey(0);
  ExpectKeys(curve, {{2.0f, 7.0f}, {2.5f, 5.0f}});
  curve.RemoveKey(1);  // the last: only shortens
  ExpectKeys(curve, {{2.0f, 7.0f}});

  // Taken before Clear to show that it empties the arrays but keeps their storage.
  const uint32_t value_capacity = curve.values.Capacity();
  const uint32_t key_capacity = curve.keys.Capacity();
  EXPECT_EQ(curve.Clear(), 0);
  ExpectKeys(curve, {});
  EXPECT_EQ(curve.values.Capacity(), value_capacity);
  EXPECT_EQ(curve.keys.Capacity(), key_capacity);
}

TEST(CurveTest, EmptyCurvesAndIndexesPastTheEndChangeNothing) {
  Curve<float> empty;
  // With no first value to repeat, nothing is appended and -1 comes back.
  EXPECT_EQ(empty.AppendKey(1.0f), -1);
  ExpectKeys(empty, {});
  empty.RemoveKey(0);
  ExpectKeys(empty, {});

  Curve<float> curve = TwoKeys();
  // Index 2 equals the count and is the first one out of range. The largest index below would wrap
  // to 0 if a bounds check added one to it.
  curve.RemoveKey(2);
  curve.RemoveKey(0xFFFFFFFFu);
  ExpectKeys(curve, {{0.0f, 5.0f}, {2.0f, 7.0f}});
}

TEST(CurveTest, VectorAndColourKeysMoveAsWholeValues) {
  Curve<FColor> colours;
  // Each channel is offset from its key, so after key 0 is removed the first g is 1 + 0.25 and the
  // second b is 2 + 0.5.
  for (float i : {0.0f, 1.0f, 2.0f}) colours.Append(i, FColor{i, i + 0.25f, i + 0.5f, 1.0f});
  colours.RemoveKey(0);
  ASSERT_EQ(colours.Count(), 2u);
  EXPECT_EQ(colours.values[0].g, 1.25f);
  EXPECT_EQ(colours.values[1].b, 2.5f);

  CurveCatmullRom<Vector3> points;
  points.Append(0.0f, Vector3{1.0f, 2.0f, 3.0f});
  points.Append(0.25f, Vector3{4.0f, 5.0f, 6.0f});
  Curve<Vector3>& base = points;
  EXPECT_EQ(base.AppendKey(0.5f), 2);
  EXPECT_EQ(points.keys[2], 0.75f);
  EXPECT_EQ(points.values[2].z, 3.0f);
}

// The x of each point counts up from 0, so it tells which stored point a result came from.
CurveCatmullRom<Vector3> Keyed(std::initializer_list<float> keys) {
  CurveCatmullRom<Vector3> curve;
  float x = 0.0f;
  for (float key : keys) curve.Append(key, Vector3{x++, 0.0f, 0.0f});
  return curve;
}

// Keys 0.2 and 0.8 leave both ends open, so two virtual points join the two stored ones, at
// indexes 0 and 3. Keys already at 0 and 1 add none.
TEST(CurveCatmullRomTest, VirtualEndsRepeatTheEndPointsAtKeysZeroAndOne) {
  const CurveCatmullRom<Vector3> inside = Keyed({0.2f, 0.8f});
  ASSERT_EQ(inside.GetVirtualCount(), 4);
  EXPECT_EQ(inside.GetVirtualKey(0), 0.0f);
  EXPECT_EQ(inside.GetVirtualPoint(0).x, 0.0f);
  EXPECT_EQ(inside.GetVirtualKey(3), 1.0f);
  EXPECT_EQ(inside.GetVirtualPoint(3).x, 1.0f);

  const CurveCatmullRom<Vector3> spanning = Keyed({0.0f, 1.0f});
  EXPECT_EQ(spanning.GetVirtualCount(), 2);
}

// A key before the first, or an empty curve, gives -1, and one past the last gives -2. The last
// key itself gives its own index, 3.
TEST(CurveCatmullRomTest, FindKeySegmentBracketsTheKey) {
  const CurveCatmullRom<Vector3> curve = Keyed({0.0f, 1.0f, 1.0f, 3.0f});
  struct Case {
    float x;
    int32_t segment;
  };
  const Case cases[] = {
      {0.0f, 0}, {0.5f, 0}, {1.0f, 2},  // the last of equal keys
      {2.9f, 2}, {3.0f, 3}, {3.5f, -2}, {-0.5f, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(curve.FindKeySegment(c.x), c.segment) << c.x;
  EXPECT_EQ(CurveCatmullRom<Vector3>().FindKeySegment(0.0f), -1);
}

TEST(CurveCatmullRomTest, EmptyAndSinglePointCurves) {
  const Vector3 none = CurveCatmullRom<Vector3>().Evaluate(0.5f);
  EXPECT_EQ(none.x, 0.0f);
  CurveCatmullRom<Vector3> one;
  one.Append(0.5f, Vector3{4.0f, 5.0f, 6.0f});
  // One point makes the curve constant, before its key as well as after it.
  for (float t : {0.0f, 0.6f, 0.7f, 2.0f}) EXPECT_EQ(one.Evaluate(t).y, 5.0f) << t;
}

}  // namespace
}  // namespace tsr
