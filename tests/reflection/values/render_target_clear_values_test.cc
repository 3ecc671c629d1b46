/*
 * Checks the two functions that fill a clear-value record, one with a given depth and one that
 * uses depth 1. Both must copy the colour as it is, set the stencil to 0 and return the record
 * they were given.
 */
#include "reflection/values/render_target_clear_values.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tsr {
namespace {

TEST(RenderTargetClearValuesTest, CopiesTheColourUnchanged) {
  struct Case {
    Vector4 color;
    bool with_depth;
    float depth;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, false, 1.0f},
      {{0.25f, 0.5f, 0.75f, 1.0f}, false, 1.0f},
      {{-0.5f, 2.0f, 255.0f, 1.5f}, true, 0.0f},  // not clamped
      {{1, 1, 1, 1}, true, 0.5f},
  };
  for (const Case& c : cases) {
    RenderTargetClearValues record;
    // Filling the record with a pattern first exposes any checked field the function forgets to
    // write.
    std::memset(&record, 0xAB, sizeof(record));
    RenderTargetClearValues& result = c.with_depth ? MakeClearValuesDepth(record, c.color, c.depth)
                                                   : MakeClearValues(record, c.color);
    EXPECT_EQ(&result, &record);
    EXPECT_EQ(record.color[0], c.color.x);
    EXPECT_EQ(record.color[1], c.color.y);
    EXPECT_EQ(record.color[2], c.color.z);
    EXPECT_EQ(record.color[3], c.color.w);
    EXPECT_EQ(record.depth, c.depth);
    EXPECT_EQ(record.stencil, 0u);
  }
}

}  // namespace
}  // namespace tsr
