#include "visual/model/index_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tsr {
namespace {

// A value at or above the limit is found wherever it lies: in the 32-index steps or the tail.
TEST(IndexCheckTest, FindsAnIndexAtOrAboveTheLimitAnywhere) {
  for (const uint32_t limit : {1u, 2u, 300u, 0x8000u, 0x8001u, 0xFFFFu}) {
    std::vector<uint16_t> indices(70);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint16_t>(i % limit);
    ASSERT_TRUE(AllIndicesBelow(indices.data(), indices.size(), limit)) << limit;
    for (size_t at = 0; at < indices.size(); ++at) {
      std::vector<uint16_t> bad = indices;
      bad[at] = static_cast<uint16_t>(limit - 1);
      EXPECT_TRUE(AllIndicesBelow(bad.data(), bad.size(), limit)) << limit << " " << at;
      bad[at] = static_cast<uint16_t>(limit);
      EXPECT_FALSE(AllIndicesBelow(bad.data(), bad.size(), limit)) << limit << " " << at;
    }
  }
}

TEST(IndexCheckTest, LimitsOutsideTheIndexRange) {
  const uint16_t indices[] = {0, 0xFFFF};
  EXPECT_TRUE(AllIndicesBelow(indices, 2, 0x10000));
  EXPECT_FALSE(AllIndicesBelow(indices, 1, 0));
  EXPECT_TRUE(AllIndicesBelow(indices, 0, 0));
}

}  // namespace
}  // namespace tsr
