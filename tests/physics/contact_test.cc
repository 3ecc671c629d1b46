#include "physics/contact.h"

#include <gtest/gtest.h>

namespace tsr {
namespace {

TEST(ContactTest, RelativeNormalVelocityIsTheDotOfTheVelocityDifferenceWithTheNormal) {
  struct Case {
    Vector3 normal;
    Vector3 first;
    Vector3 second;
    float expected;
  };
  const Case cases[] = {
      {{0, 1, 0}, {3, -1, 2}, {3, -1, 2}, 0.0f},  // equal velocities
      {{0, 1, 0}, {0, 2, 0}, {0, 0, 0}, 2.0f},    // first along the normal at 2, second at rest
      {{0, 1, 0}, {0, 0, 0}, {0, 2, 0}, -2.0f},   // second moving into the first
      {{1, 0, 0}, {0, 5, 5}, {0, -5, 0}, 0.0f},   // motion across the normal does not count
      {{1, 2, 3}, {1, 1, 1}, {0, 0, 0}, 6.0f},    // every component contributes
  };
  for (const Case& c : cases) {
    Contact before{c.normal, {c.first, c.second}, {}};
    EXPECT_EQ(before.GetRelativeNormalVelocityBefore(), c.expected);
    EXPECT_EQ(before.GetRelativeNormalVelocityAfter(), 0.0f);
    Contact after{c.normal, {}, {c.first, c.second}};
    EXPECT_EQ(after.GetRelativeNormalVelocityAfter(), c.expected);
    EXPECT_EQ(after.GetRelativeNormalVelocityBefore(), 0.0f);
  }
}

}  // namespace
}  // namespace tsr
