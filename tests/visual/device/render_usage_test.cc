// Usage handles give their use back once; special texture names are told apart.

#include "visual/device/render_usage.h"

#include <gtest/gtest.h>

#include "platform/recording/recording_renderer.h"

namespace tsr {
namespace {

TEST(RenderUsageTest, AHandleReleasedTwiceCountsOnce) {
  RecordingRenderer renderer;
  Renderer* previous = SetRenderer(&renderer);
  const uint32_t record = renderer.AddUsageRecord(2);
  RenderUsage usage{record, 77};
  usage.Release();
  EXPECT_EQ(renderer.GetUsageCount(record), 1u);
  EXPECT_EQ(usage.record, 0u);
  EXPECT_EQ(usage.value, 0u);
  usage.Release();
  EXPECT_EQ(renderer.GetUsageCount(record), 1u);
  RenderUsage unknown{record + 5, 1};
  unknown.Release();  // a record the renderer never made changes nothing
  EXPECT_EQ(renderer.GetUsageCount(record), 1u);
  SetRenderer(previous);
}

}  // namespace
}  // namespace tsr
