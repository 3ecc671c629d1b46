#include "platform/recording/recording_renderer.h"

#include <gtest/gtest.h>

namespace tsr {
namespace {

TEST(RecordingRendererTest, AnswersFromItsAdaptersAndRefusesWhatDoesNotExist) {
  RecordingRenderer renderer;
  RecordingRenderer::Adapter& adapter = renderer.AddAdapter("Adapter 0");
  adapter.outputs.push_back(
      {{{1920, 1080, 60, false}, {640, 480, 60, true}}, RenderNativeMode{2560, 1440}});
  adapter.outputs.push_back({});

  std::string name;
  EXPECT_TRUE(renderer.GetAdapterName(0, name));
  EXPECT_EQ(name, "Adapter 0");
  EXPECT_FALSE(renderer.GetAdapterName(1, name));
  EXPECT_EQ(renderer.GetAdapterCount(), 1u);
  EXPECT_EQ(renderer.GetOutputCount(0), 2u);
  EXPECT_EQ(renderer.GetOutputCount(7), 0u);

  RenderDisplayMode mode;
  ASSERT_TRUE(renderer.GetDisplayMode(0, 0, 1, &mode));
  EXPECT_EQ(mode.width, 640u);
  EXPECT_TRUE(mode.hidden);
  EXPECT_TRUE(renderer.GetDisplayMode(0, 0, 0, nullptr));
  EXPECT_FALSE(renderer.GetDisplayMode(0, 0, 2, &mode));
  EXPECT_FALSE(renderer.GetDisplayMode(0, 1, 0, &mode));

  RenderNativeMode native;
  ASSERT_TRUE(renderer.GetNativeResolution(0, 0, native));
  EXPECT_EQ(native.width, 2560);
  EXPECT_FALSE(renderer.GetNativeResolution(0, 1, native));
}

TEST(RecordingRendererTest, InstalledRendererIsReturnedUntilReplaced) {
  RecordingRenderer renderer;
  Renderer* previous = SetRenderer(&renderer);
  EXPECT_EQ(GetRenderer(), &renderer);
  EXPECT_EQ(SetRenderer(previous), &renderer);
  EXPECT_EQ(GetRenderer(), previous);
}

}  // namespace
}  // namespace tsr
