// Usage handles give their use back once; special texture names are told apart.

#include "visual/render/render_usage.h"

#include <gtest/gtest.h>

#include "platform/recording/recording_renderer.h"
#include "support/files/resource_names.h"
#include "visual/render/recording_material_renderer.h"

namespace tsr {
namespace {

TEST(RenderUsageTest, AHandleReleasedTwiceCountsOnce) {
  RecordingRenderer renderer;
  Renderer* previous = SetRenderer(&renderer);
  const uint32_t record = renderer.AddUsageRecord(2);
  // Starts from a count of 2, so one release leaves 1 and a second one that still counted would
  // show as 0. The first release zeroes the handle, which leaves the second nothing to give back.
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
  // The recording renderer lives on this stack frame, so the previous one goes back before it is
  // destroyed. The checks above are EXPECTs, which let a failing test still reach this line.
  SetRenderer(previous);
}

TEST(RenderUsageTest, SpecialNamesAreClassifiedByTheRenderersNames) {
  RecordingMaterialRenderer renderer;
  const struct {
    const char* path;
    uint32_t flag;
  } cases[] = {{"$object", kSpecialObjectTextureFlag},
               {"$view0", kSpecialViewTextureFlag},
               {"$view3", kSpecialViewTextureFlag},
               {"$view4", 0},
               {"textures/a.png", 0}};
  // View names stop at 3: "$view3" gets the view flag, while "$view4" gets 0 like an ordinary
  // path.
  for (const auto& c : cases) {
    ResourceName name;
    ResourceNameFromText(name, c.path);
    EXPECT_EQ(ClassifyKnownName(&renderer, name), c.flag) << c.path;
    // Without a renderer there are no names to compare with, so even "$object" gives 0.
    EXPECT_EQ(ClassifyKnownName(nullptr, name), 0u);
  }
}

}  // namespace
}  // namespace tsr
