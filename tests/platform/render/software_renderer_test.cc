/*
 * Checks the software renderer's surfaces: back buffers of outputs and separately created targets
 * are bound to slot 0, cleared, and copied back as BGRA pixels. Clear and copy act on whatever is
 * bound at that moment, so a test has to bind first, and for the back buffer currentOutput decides
 * which output is meant. Surfaces keep their pixels while others are bound, and refused calls must
 * leave the binding and the sizes as they were.
 */
#include "platform/render/software_renderer.h"
#include "support/checks/pixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace tsr {
namespace {

using Bgra = RenderTargetCopy::Bgra;

using test::AllPixelsAre;

TEST(SoftwareRendererTest, ClearsTheBackBufferAndCopiesItsPixels) {
  SoftwareRenderer renderer;
  ASSERT_TRUE(renderer.AddOutput(7, 3));
  ASSERT_TRUE(renderer.SetRenderTarget(0, kBackBufferTarget));

  // Colours go in as 0xAARRGGBB and come back as blue, green, red, alpha, so 0xFF123456 is
  // expected as {0x56, 0x34, 0x12, 255}.
  struct Case {
    uint32_t color;
    Bgra expected;
    // Slack given to the pixel check; only the translucent case gets any, the others are compared
    // with 0.
    int tolerance;
  };
  const Case cases[] = {
      {0xFFFF0000, {0, 0, 255, 255}, 0},         // channel order: red lands in byte 2
      {0xFF123456, {0x56, 0x34, 0x12, 255}, 0},  // distinct bytes, exact when opaque
      {0x80FF8000, {0, 128, 255, 128}, 2},       // translucent: straight alpha comes back
      {0x00FFFFFF, {0, 0, 0, 0}, 0},             // fully transparent carries no colour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    ASSERT_TRUE(renderer.Clear(0, kClearColor, &c.color, nullptr));
    std::unique_ptr<RenderTargetCopy> copy = renderer.CopyRenderTarget(true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 7u);
    EXPECT_EQ(copy->height, 3u);
    // 7 pixels * 4 bytes, so rows are packed without padding.
    EXPECT_EQ(copy->stride, 28u);
    EXPECT_TRUE(AllPixelsAre(copy, c.expected, c.tolerance));
  }

  // Without a colour the renderer's clear colour is used.
  renderer.SetClearColor(0xFF00FF00);
  ASSERT_TRUE(renderer.Clear(0, kClearColor, nullptr, nullptr));
  EXPECT_TRUE(AllPixelsAre(renderer.CopyRenderTarget(true), {0, 255, 0, 255}));
  // Column 7 is one past the last of a 7-wide image: it must give no value, not the first pixel of
  // the next row.
  EXPECT_EQ(renderer.CopyRenderTarget(true)->PixelAt(7, 0), std::nullopt);
}

TEST(SoftwareRendererTest, SwitchingTargetsKeepsEachTargetsPixels) {
  SoftwareRenderer renderer;
  ASSERT_TRUE(renderer.AddOutput(4, 4));
  // The two outputs and two targets all differ in size, so a copy taken from the wrong surface
  // shows in its width or height.
  ASSERT_TRUE(renderer.AddOutput(2, 5));
  const RenderTargetId small = renderer.CreateRenderTarget(3, 2);
  const RenderTargetId large = renderer.CreateRenderTarget(9, 6);
  ASSERT_NE(small, 0u);
  ASSERT_NE(large, 0u);
  ASSERT_NE(small, large);

  const uint32_t blue = 0xFF0000FF, white = 0xFFFFFFFF, grey = 0xFF808080;
  ASSERT_TRUE(renderer.SetRenderTarget(0, small));
  ASSERT_TRUE(renderer.Clear(0, kClearColor, &blue, nullptr));
  ASSERT_TRUE(renderer.SetRenderTarget(0, large));
  ASSERT_TRUE(renderer.Clear(0, kClearColor, &white, nullptr));
  // Has to be set before the bind: kBackBufferTarget names no output itself, and this makes it
  // mean the 2x5 one.
  renderer.currentOutput = 1;
  ASSERT_TRUE(renderer.SetRenderTarget(0, kBackBufferTarget));
  ASSERT_TRUE(renderer.Clear(0, kClearColor, &grey, nullptr));

  std::unique_ptr<RenderTargetCopy> copy = renderer.CopyRenderTarget(true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->width, 2u);
  EXPECT_EQ(copy->height, 5u);
  EXPECT_TRUE(AllPixelsAre(copy, {128, 128, 128, 255}));

  ASSERT_TRUE(renderer.SetRenderTarget(0, small));
  // The blue was cleared in before two other surfaces were bound and cleared, so it must have
  // outlasted both switches.
  copy = renderer.CopyRenderTarget(true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->width, 3u);
  EXPECT_TRUE(AllPixelsAre(copy, {255, 0, 0, 255}));

  // Output 0's back buffer was never cleared: new surfaces start transparent black.
  renderer.currentOutput = 0;
  ASSERT_TRUE(renderer.SetRenderTarget(0, kBackBufferTarget));
  EXPECT_TRUE(AllPixelsAre(renderer.CopyRenderTarget(true), {0, 0, 0, 0}));

  ASSERT_TRUE(renderer.SetRenderTarget(0, large));
  EXPECT_TRUE(AllPixelsAre(renderer.CopyRenderTarget(true), {255, 255, 255, 255}));
}

TEST(SoftwareRendererTest, RefusesWhatCannotBeBoundOrCopied) {
  SoftwareRenderer renderer;
  const uint32_t red = 0xFFFF0000;
  // Nothing bound yet: no output, so not even the back buffer.
  EXPECT_FALSE(renderer.SetRenderTarget(0, kBackBufferTarget));
  EXPECT_FALSE(renderer.Clear(0, kClearColor, &red, nullptr));
  EXPECT_EQ(renderer.CopyRenderTarget(true), nullptr);

  EXPECT_FALSE(renderer.AddOutput(0, 10));
  // The area is only 40000 pixels, so it is the length of one side that gets this refused.
  EXPECT_FALSE(renderer.AddOutput(40000, 1));
  EXPECT_EQ(renderer.CreateRenderTarget(10, 0), 0u);
  EXPECT_EQ(renderer.CreateRenderTarget(1, 40000), 0u);
  // The refused outputs left nothing behind, which is why the first accepted one below gets index
  // 0.
  EXPECT_EQ(renderer.GetBackBufferCount(), 0u);

  // Starts at 99 so that the 0 checked below can only have been written by AddOutput.
  uint32_t index = 99;
  ASSERT_TRUE(renderer.AddOutput(2, 2, &index));
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(renderer.GetOutputSize(0).width, 2u);
  EXPECT_EQ(renderer.GetOutputSize(0).height, 2u);
  EXPECT_EQ(renderer.GetOutputSize(1).width, 0u);

  const RenderTargetId target = renderer.CreateRenderTarget(2, 2);
  ASSERT_TRUE(renderer.SetRenderTarget(0, target));
  // Unknown ids, other slots and depth targets leave the binding as it was.
  const int depth = 0;
  // Only one target has been created, so target + 1 names none.
  EXPECT_FALSE(renderer.SetRenderTarget(0, target + 1));
  EXPECT_FALSE(renderer.SetRenderTarget(1, target));
  EXPECT_FALSE(renderer.SetRenderTarget(0, target, &depth));
  EXPECT_FALSE(renderer.Clear(0, 1, &red, nullptr));  // flags without the colour bit
  // This clear and copy would fail if one of the refused binds above had dropped the target.
  ASSERT_TRUE(renderer.Clear(0, kClearColor, &red, nullptr));
  EXPECT_TRUE(AllPixelsAre(renderer.CopyRenderTarget(true), {0, 0, 255, 255}));

  // A destroyed target unbinds, and its id never names a later target.
  EXPECT_TRUE(renderer.DestroyRenderTarget(target));
  EXPECT_FALSE(renderer.HasBoundTarget());
  EXPECT_EQ(renderer.CopyRenderTarget(true), nullptr);
  EXPECT_FALSE(renderer.Clear(0, kClearColor, &red, nullptr));
  EXPECT_FALSE(renderer.DestroyRenderTarget(target));
  EXPECT_NE(renderer.CreateRenderTarget(2, 2), target);
  EXPECT_FALSE(renderer.SetRenderTarget(0, target));
}

TEST(SoftwareRendererTest, ResizingAnOutputKeepsItsBackBufferBound) {
  SoftwareRenderer renderer;
  ASSERT_TRUE(renderer.AddOutput(4, 4));
  ASSERT_TRUE(renderer.SetRenderTarget(0, kBackBufferTarget));
  // Set before the resize, because the replacement buffer is filled from this colour; 0xFF0000FF
  // is blue, read back as {255, 0, 0, 255}.
  renderer.SetClearColor(0xFF0000FF);

  // No new bind follows, so the copy below goes through the binding made when the output was 4x4
  // and must see the 6x2 surface.
  ASSERT_TRUE(renderer.ResizeOutput(0, 6, 2));
  EXPECT_EQ(renderer.GetOutputSize(0).width, 6u);
  EXPECT_EQ(renderer.GetOutputSize(0).height, 2u);
  // The bound back buffer is the new one, filled with the clear colour.
  std::unique_ptr<RenderTargetCopy> copy = renderer.CopyRenderTarget(true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->width, 6u);
  EXPECT_TRUE(AllPixelsAre(copy, {255, 0, 0, 255}));

  // Unknown outputs and refused sizes change nothing.
  EXPECT_FALSE(renderer.ResizeOutput(1, 6, 2));
  EXPECT_FALSE(renderer.ResizeOutput(0, 0, 2));
  EXPECT_EQ(renderer.GetOutputSize(0).width, 6u);
}

}  // namespace
}  // namespace tsr
