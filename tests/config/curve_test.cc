// Keyed curves: the editing operations keep keys and values paired, and the Catmull-Rom curve's
// key search and virtual end points.

#include "config/curve.h"

#include <gtest/gtest.h>

namespace tsr {
namespace {

TEST(CurveTest, EditingKeepsKeysAndValuesPaired) {
  Curve<float> curve;
  curve.Append(0.0f, 10.0f);
  curve.Append(0.5f, 20.0f);
  curve.Append(1.0f, 30.0f);
  curve.RemoveAt(1);
  ASSERT_EQ(curve.Count(), 2u);
  EXPECT_EQ(curve.keys.Count(), 2u);
  EXPECT_EQ(curve.keys[1], 1.0f);
  EXPECT_EQ(curve.values[1], 30.0f);
  curve.RemoveAt(7);  // past the end: nothing
  EXPECT_EQ(curve.Count(), 2u);
  curve.Clear();
  EXPECT_EQ(curve.Count(), 0u);
  EXPECT_EQ(curve.keys.Count(), 0u);
}

CurveCatmullRom<Vector3> Keyed(std::initializer_list<float> keys) {
  CurveCatmullRom<Vector3> curve;
  float x = 0.0f;
  for (float key : keys) curve.Append(key, Vector3{x++, 0.0f, 0.0f});
  return curve;
}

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
  for (float t : {0.0f, 0.6f, 0.7f, 2.0f}) EXPECT_EQ(one.Evaluate(t).y, 5.0f) << t;
}

}  // namespace
}  // namespace tsr
