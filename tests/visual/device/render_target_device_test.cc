// The render-target operations of the software and recording devices: targets and temporary
// targets, binding, clears, copies with blend modes and scaling, upscaling and scene views.

#include "visual/device/render_target_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsr {
namespace {

// Components run from 0 to 1 in r, g, b, a order, while pixels read back as packed ARGB:
// ClearTo(1, 0, 0, 1) gives 0xFFFF0000.
RenderClearValues ClearTo(float r, float g, float b, float a) {
  RenderClearValues clear;
  clear.color[0] = r;
  clear.color[1] = g;
  clear.color[2] = b;
  clear.color[3] = a;
  return clear;
}

class RenderTargetDeviceTest : public ::testing::Test {
 protected:
  // Fixes colour format -49 and no depth format. A refused size comes back as a null pointer, so
  // check before using it.
  RefPtr<RenderTarget> Target(uint32_t w, uint32_t h, const RenderClearValues& clear = {}) {
    return device_.CreateRenderTarget(w, h, -49, 0, 0, kRenderTargetOrdinary, "T", clear);
  }
  // Writes the stored pixels directly, past the device: no blending, no rectangle, and the alpha
  // byte goes in as given.
  void Fill(RenderTarget& target, uint32_t color) {
    std::fill(target.Pixels().begin(), target.Pixels().end(), color);
  }

  SoftwareRenderTargetDevice device_;
};

TEST_F(RenderTargetDeviceTest, TargetsAreMadeWithinTheSizeCapAndClearedToTheirValues) {
  EXPECT_EQ(Target(0, 5), nullptr);
  EXPECT_EQ(Target(5, kMaxRenderTargetSide + 1), nullptr);
  RefPtr<RenderTarget> target = Target(3, 2, ClearTo(1, 0, 0, 1));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetWidth(), 3);
  EXPECT_EQ(target->GetColorFormat(), -49);
  EXPECT_EQ(target->GetPixel(2, 1), 0xFFFF0000u);
  EXPECT_EQ(target->GetPixel(3, 1), 0u);  // outside
  EXPECT_EQ(device_.GetCalls().back(), "CreateRenderTarget T 3x2 format -49 depth 0 flags 128");
}

TEST_F(RenderTargetDeviceTest, TemporaryTargetsAreReusedOnlyForTheSameSizeAndFormats) {
  RefPtr<RenderTarget> first =
      device_.CreateTemporaryRenderTarget(8, 8, 113, 75, 0x400c0, "Tmp", {});
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsTemporary());
  // Kept to compare identity alone, since releasing the target nulls the handle.
  RenderTarget* address = first.Get();
  device_.ReleaseTemporaryRenderTarget(first);
  EXPECT_EQ(first, nullptr);
  device_.ReleaseTemporaryRenderTarget(first);  // nothing left to give back
  RefPtr<RenderTarget> other =
      device_.CreateTemporaryRenderTarget(8, 4, 113, 75, 0x400c0, "Tmp", {});
  EXPECT_NE(other.Get(), address);
  RefPtr<RenderTarget> again =
      device_.CreateTemporaryRenderTarget(8, 8, 113, 75, 0x400c0, "Tmp", {});
  EXPECT_EQ(again.Get(), address);
  // Widgets of ever new sizes keep only the last few given back (each marked with its side).
  for (uint32_t side = 1; side <= RenderTargetDevice::kMaxFreeTemporaryTargets + 1; ++side) {
    // The earlier targets are still held by the test, so the pool is empty here. The loop gives
    // back one target more than the pool keeps, and the oldest, with side 1, drops out.
    RefPtr<RenderTarget> made = device_.CreateTemporaryRenderTarget(side, 1, 0, 0, 0, "Tmp", {});
    made->Pixels()[0] = side;
    device_.ReleaseTemporaryRenderTarget(made);
  }
  // The mark 2 survives because a pooled target comes back with its old pixels. The 1 x 1 target
  // asked for next is a new one and reads 0.
  EXPECT_EQ(device_.CreateTemporaryRenderTarget(2, 1, 0, 0, 0, "Tmp", {})->GetPixel(0, 0), 2u);
  EXPECT_EQ(device_.CreateTemporaryRenderTarget(1, 1, 0, 0, 0, "Tmp", {})->GetPixel(0, 0), 0u);
  // An ordinary target never joins the pool.
  RefPtr<RenderTarget> ordinary = Target(8, 8);
  device_.ReleaseTemporaryRenderTarget(ordinary);
  EXPECT_NE(device_.CreateTemporaryRenderTarget(8, 8, -49, 0, kRenderTargetOrdinary, "Tmp", {}),
            nullptr);
}

TEST_F(RenderTargetDeviceTest, ClearsFillTheBoundTargetWithinTheRectangle) {
  RefPtr<RenderTarget> target = Target(4, 4, ClearTo(0, 0, 1, 1));
  EXPECT_FALSE(device_.Clear(0, kClearTargetColor, nullptr, nullptr));  // nothing bound
  EXPECT_FALSE(device_.BindRenderTarget(RenderTargetDevice::kContextCount, target.Get()));
  ASSERT_TRUE(device_.BindRenderTarget(0, target.Get()));
  const RenderClearValues green = ClearTo(0, 1, 0, 1);
  // Partly outside the target: cut to it.
  const RenderRect rect{2, -3, 9, 2};
  // The rectangle reads left, top, right, bottom, the last two exclusive. Cut to 4 x 4 it covers x
  // 2 to 3 and y 0 to 1, so (3, 0) turns green while (1, 0) and (3, 2) stay blue.
  ASSERT_TRUE(device_.Clear(0, kClearTargetColor, &rect, &green));
  EXPECT_EQ(target->GetPixel(3, 0), 0xFF00FF00u);
  EXPECT_EQ(target->GetPixel(1, 0), 0xFF0000FFu);
  EXPECT_EQ(target->GetPixel(3, 2), 0xFF0000FFu);
  // Depth alone leaves the colours; without values the target's own clear colour is used.
  ASSERT_TRUE(device_.Clear(0, kClearTargetDepth, nullptr, &green));
  // Green was passed along with the depth flag; had it reached the colours, this pixel would read
  // 0xFF00FF00.
  EXPECT_EQ(target->GetPixel(0, 0), 0xFF0000FFu);
  ASSERT_TRUE(device_.Clear(0, kClearTargetColor, nullptr, nullptr));
  // This pixel was green from the rectangle clear, so blue shows the fallback to the target's
  // clear colour and that a null rectangle reaches it.
  EXPECT_EQ(target->GetPixel(3, 0), 0xFF0000FFu);
  device_.UnbindRenderTarget(0);
  EXPECT_EQ(device_.GetBoundTarget(0), nullptr);
}

TEST_F(RenderTargetDeviceTest, CopiesBlendAsAskedAndScaleToTheDestination) {
  const struct {
    const char* what;
    RenderBlend blend;
    // In the alpha cases this scales the source's alpha; 7.0 acts as 1, so the green source
    // replaces the blue.
    float opacity;
    uint32_t source;
    uint32_t destination;
    // Half opacity mixes red and blue at 127.5, rounded up to 0x80 apiece. Additive stops at 0xFF,
    // where red 0x80 + 0x80 would be 0x100. Opaque takes over the source's alpha byte too, hence
    // 0x80FF0000.
    uint32_t expected;
  } cases[] = {
      {"opaque", RenderBlend::kOpaque, 1.0f, 0x80FF0000u, 0xFF0000FFu, 0x80FF0000u},
      {"alpha, half opacity", RenderBlend::kAlpha, 0.5f, 0xFFFF0000u, 0xFF0000FFu, 0xFF800080u},
      {"alpha, transparent source", RenderBlend::kAlpha, 1.0f, 0x00FF0000u, 0xFF0000FFu,
       0xFF0000FFu},
      {"additive", RenderBlend::kAdditive, 1.0f, 0xFF80FF00u, 0xFF8000FFu, 0xFFFFFFFFu},
      {"opacity out of range", RenderBlend::kAlpha, 7.0f, 0xFF00FF00u, 0xFF0000FFu, 0xFF00FF00u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RefPtr<RenderTarget> from = Target(2, 2);
    RefPtr<RenderTarget> to = Target(4, 4);
    Fill(*from, c.source);
    Fill(*to, c.destination);
    RenderTargetCopyRecord copy{from.Get(),   {0, 0, 2, 2}, to.Get(),
                                {0, 0, 4, 4}, c.blend,      c.opacity};
    ASSERT_TRUE(device_.CopyTarget(0, copy));
    EXPECT_EQ(to->GetPixel(3, 3), c.expected);
  }
}

TEST_F(RenderTargetDeviceTest, CopiesStayInsideBothTargets) {
  RefPtr<RenderTarget> from = Target(2, 2);
  RefPtr<RenderTarget> to = Target(3, 3);
  from->Pixels() = {1, 2, 3, 4};
  Fill(*to, 0xFFu);
  // The source region reaches past the source and the rectangle past the destination.
  RenderTargetCopyRecord copy{from.Get(),    {-1, 0, 3, 2},        to.Get(),
                              {-2, 1, 6, 5}, RenderBlend::kOpaque, 1.0f};
  ASSERT_TRUE(device_.CopyTarget(0, copy));
  EXPECT_EQ(to->GetPixel(0, 0), 0xFFu);  // above the rectangle
  EXPECT_EQ(to->GetPixel(0, 1), 1u);     // source (0, 0) after the scale
  // Cutting the rectangles keeps the scale of the uncut ones, 4 x 2 onto 8 x 4. The centre of (2,
  // 2) is 4.5 across and 1.5 down from the rectangle's corner, halved to 2.25 and 0.75, which
  // counted from (-1, 0) falls in source pixel (1, 0), value 2.
  EXPECT_EQ(to->GetPixel(2, 2), 2u);
  // Onto itself, shifted: what is read is the target before the copy.
  RenderTargetCopyRecord self{from.Get(),   {0, 0, 1, 2},         from.Get(),
                              {1, 0, 2, 2}, RenderBlend::kOpaque, 1.0f};
  ASSERT_TRUE(device_.CopyTarget(0, self));
  EXPECT_EQ(from->Pixels(), (std::vector<uint32_t>{1, 1, 3, 3}));
  // Nothing to copy, or nothing to copy into.
  EXPECT_FALSE(device_.CopyTarget(0, {from.Get(), {0, 0, 0, 2}, to.Get(), {0, 0, 3, 3}}));
  EXPECT_FALSE(device_.CopyTarget(0, {from.Get(), {0, 0, 2, 2}, to.Get(), {5, 5, 9, 9}}));
  EXPECT_FALSE(device_.CopyTarget(0, {nullptr, {0, 0, 2, 2}, to.Get(), {0, 0, 3, 3}}));
}

TEST_F(RenderTargetDeviceTest, UpscalingTakesOnlyEnlargingOpaqueCopies) {
  RefPtr<RenderTarget> from = Target(2, 1);
  RefPtr<RenderTarget> to = Target(4, 2);
  from->Pixels() = {0xFF000000u, 0xFF0000FFu};
  const RenderTargetCopyRecord enlarge{from.Get(),   {0, 0, 2, 1},         to.Get(),
                                       {0, 0, 4, 2}, RenderBlend::kOpaque, 1.0f};
  ASSERT_TRUE(device_.UpscaleTarget(0, enlarge, 0.5f, 1.0f));
  EXPECT_EQ(to->GetPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(to->GetPixel(3, 1), 0xFF0000FFu);
  // The low byte is blue, the one channel in which the two source pixels differ. Taking the
  // nearest pixel would give exactly 0 or 0xFF, so a value strictly between them shows filtering.
  const uint32_t between = to->GetPixel(1, 0) & 0xFF;  // filtered, between the two
  EXPECT_GT(between, 0u);
  EXPECT_LT(between, 0xFFu);

  RenderTargetCopyRecord blended = enlarge;
  blended.blend = RenderBlend::kAlpha;
  EXPECT_FALSE(device_.UpscaleTarget(0, blended, 0.5f, 1.0f));
  RenderTargetCopyRecord same_size = enlarge;
  same_size.destination_rect = {0, 0, 2, 1};
  EXPECT_FALSE(device_.UpscaleTarget(0, same_size, 0.5f, 1.0f));

  RecordingRenderTargetDevice recording;
  // The same enlarging opaque copy that the software device accepted is declined here, so false
  // need not mean a bad record.
  EXPECT_FALSE(recording.UpscaleTarget(0, enlarge, 0.5f, 1.0f));
}

TEST_F(RenderTargetDeviceTest, TheRecordingDeviceKeepsStateAndCallsWithoutPixels) {
  RecordingRenderTargetDevice recording;
  // The setter returns the device it replaces. That one has to go back at the end, because this
  // device is a local and the process-wide pointer would outlive it.
  RenderTargetDevice* previous = SetRenderTargetDevice(&recording);
  EXPECT_EQ(GetRenderTargetDevice(), &recording);
  RefPtr<RenderTarget> output = recording.CreateRenderTarget(16, 16, -41, 75, 0, 0x80, "Out", {});
  EXPECT_TRUE(output->Pixels().empty());
  recording.SetOutputTarget(1, output);
  EXPECT_EQ(recording.GetOutputTarget(1), output.Get());
  EXPECT_EQ(recording.GetOutputTarget(2), nullptr);
  recording.SetMainColourTarget(1, output.Get());
  SceneView view;
  view.width = 16;
  view.height = 8;
  recording.BeginView(view);
  EXPECT_EQ(recording.GetOpenViewCount(), 1u);
  recording.EndView();
  // One end more than there were begins: the count stays at 0 instead of wrapping, though the call
  // is still logged.
  recording.EndView();
  EXPECT_EQ(recording.GetOpenViewCount(), 0u);
  // Setting or reading the output target leaves no entry, and the view's untouched origin prints
  // as 0,0.
  const std::vector<std::string> expected = {
      "CreateRenderTarget Out 16x16 format -41 depth 75 flags 128", "SetMainColourTarget 1 Out",
      "BeginView 0,0 16x8", "EndView", "EndView"};
  EXPECT_EQ(recording.GetCalls(), expected);
  SetRenderTargetDevice(previous);
}

}  // namespace
}  // namespace tsr
