#include "platform/process/c_random.h"

#include <gtest/gtest.h>

namespace tsr {
namespace {

TEST(CRandomTest, FollowsTheFifteenBitSequence) {
  // Worked by hand from the stepping rule: state 1 gives 2531011 + 214013 = 2745024, so 41.
  CSRand(1);
  EXPECT_EQ(CRand(), 41);
  EXPECT_EQ(CRand(), 18467);
  EXPECT_EQ(CRand(), 6334);
  CSRand(0);
  EXPECT_EQ(CRand(), 38);  // 2531011 >> 16
  CSRand(7);
  EXPECT_EQ(CRand(), 61);
}

}  // namespace
}  // namespace tsr
