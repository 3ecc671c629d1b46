/*
 * Runs a render target device on top of a software renderer and reads pixels back to check
 * creation, binding, clears and copies. The fixture gives the renderer one 32 x 16 output, makes
 * it the process-wide renderer and selects the back buffer before a test begins, then puts the
 * previous renderer back. Clears go to the bound target, or to the back buffer once it is unbound,
 * while copies name both of their targets.
 */
#include "visual/device/software_renderer_device.h"

#include <gtest/gtest.h>

#include "platform/render.h"

namespace tsr {
namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

class SoftwareRendererDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(renderer_.AddOutput(32, 16));
    previous_ = SetRenderer(&renderer_);
    renderer_.SetRenderTarget(0, kBackBufferTarget);
  }
  void TearDown() override { SetRenderer(previous_); }

  RefPtr<RenderTarget> Target(uint32_t width, uint32_t height, uint32_t argb) {
    return device_.CreateRenderTarget(width, height, -41, 0, 0, kRenderTargetOrdinary, "T",
                                      ClearValuesOf(argb));
  }

  SoftwareRenderer renderer_;
  // Built from renderer_, so it must stay declared after it: members are constructed in order and
  // destroyed in reverse.
  SoftwareRendererDevice device_{renderer_};
  Renderer* previous_ = nullptr;
};

TEST_F(SoftwareRendererDeviceTest, TargetsKeepTheirFormatCodesOverArgbPixelsAndBindForDrawing) {
  RefPtr<RenderTarget> target = Target(8, 4, kRed);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetColorFormat(), -41);
  EXPECT_EQ(target->GetPixel(7, 3), kRed) << "made cleared to its clear values";
  EXPECT_EQ(Target(0, 4, kRed), nullptr);
  EXPECT_EQ(Target(kMaxRenderTargetSide + 1, 4, kRed), nullptr);

  ASSERT_TRUE(device_.BindRenderTarget(0, target.Get()));
  const RenderRect corner{0, 0, 2, 2};
  const RenderClearValues blue = ClearValuesOf(kBlue);
  EXPECT_TRUE(device_.Clear(0, kClearTargetColor, &corner, &blue));
  EXPECT_EQ(target->GetPixel(1, 1), kBlue);
  EXPECT_EQ(target->GetPixel(2, 2), kRed);
  device_.UnbindRenderTarget(0);
  // Unbound, the back buffer is what clears reach.
  EXPECT_TRUE(device_.Clear(0, kClearTargetColor, nullptr, &blue));
  RenderTarget* output = device_.GetOutputTarget(0);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->GetWidth(), 32u);
  EXPECT_EQ(output->GetPixel(31, 15), kBlue);
  // Still red, so the clear made after unbinding did not reach the old target.
  EXPECT_EQ(target->GetPixel(3, 3), kRed);
  // SetUp added a single output, so context 1 has none.
  EXPECT_EQ(device_.GetOutputTarget(1), nullptr);
}

TEST_F(SoftwareRendererDeviceTest, CopiesTakeRegionsScaleBlendAndFade) {
  RefPtr<RenderTarget> source = Target(4, 4, kRed);
  struct Case {
    RenderBlend blend;
    float opacity;
    uint32_t source_argb;
    // Source alpha 0x80 and opacity 0.5 both come to about half red, half blue. Opacity counts for
    // opaque copies too: at 0 the blue destination stays.
    uint32_t want;
  } const kCases[] = {
      {RenderBlend::kOpaque, 1.0f, kRed, kRed},
      {RenderBlend::kOpaque, 0.0f, kRed, kBlue},
      {RenderBlend::kAlpha, 1.0f, 0x80FF0000, 0xFF7F0080},
      {RenderBlend::kAdditive, 1.0f, kRed, 0xFFFF00FF},
      {RenderBlend::kAlpha, 0.5f, kRed, 0xFF7F0080},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.blend));
    RefPtr<RenderTarget> from = Target(4, 4, c.source_argb);
    RefPtr<RenderTarget> to = Target(16, 16, kBlue);
    // The source's top-left 2 x 2 doubled into (4, 4)-(8, 8).
    RenderTargetCopyRecord copy{from.Get(),   {0, 0, 2, 2}, to.Get(),
                                {4, 4, 8, 8}, c.blend,      c.opacity};
    EXPECT_TRUE(device_.CopyTarget(0, copy));
    const uint32_t got = to->GetPixel(6, 6);
    // Channels are compared one by one, since a rounding step of 1 in red would shift the packed
    // word by 0x10000.
    for (int shift = 0; shift < 32; shift += 8) {
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF),
                  static_cast<int>((c.want >> shift) & 0xFF), 2)
          << std::hex << got;
    }
    EXPECT_EQ(to->GetPixel(3, 3), kBlue) << "outside the destination rectangle";
    // The right and bottom edges are exclusive, so (8, 8) is already outside.
    EXPECT_EQ(to->GetPixel(8, 8), kBlue);
  }
  RefPtr<RenderTarget> to = Target(16, 16, kBlue);
  RenderTargetCopyRecord up{source.Get(), {0, 0, 4, 4}, to.Get(), {0, 0, 16, 16}};
  EXPECT_FALSE(device_.UpscaleTarget(0, up, 0.5f, 1.0f)) << "upscaling is declined";
  EXPECT_EQ(to->GetPixel(0, 0), kBlue);
  RenderTargetCopyRecord empty{source.Get(), {0, 0, 0, 4}, to.Get(), {0, 0, 16, 16}};
  EXPECT_FALSE(device_.CopyTarget(0, empty));
}

}  // namespace
}  // namespace tsr
