/*
 * Checks the blur widget in two ways: loading its properties through its descriptor, and reading
 * pixels from a workspace that is really drawn. The drawn test puts the blur over a white and a
 * black area, runs a manager update and compares pixels inside and outside its rectangle, then
 * repeats this with zero intensity.
 */
#include "widgets/library/render/blur_widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "reflection/containers/base_container.h"
#include "widgets/draw/workspace_draw_fixture.h"

namespace tsr {
namespace {

TEST(BlurWidgetTest, IntensityIsClampedAndTheWidgetAsksForNoSpace) {
  BlurWidgetClass kind("BlurWidgetClass", nullptr);
  kind.RegisterVariables(nullptr, nullptr);
  struct Case {
    const char* text;
    float want;
  } const kCases[] = {{"1.5", 1.0f}, {"-0.3", 0.0f}, {"0.25", 0.25f}};
  for (const Case& c : kCases) {
    RefPtr<BaseContainer> source = kind.CreateContainer(ResourceName());
    source->SetValueFromText(BlurWidgetClass::intensity_index, c.text);
    source->SetValueFromText(BlurWidgetClass::tint_blend_mode_index, "1");
    source->SetValueFromText(BlurWidgetClass::smooth_border_index, "1 2 3 4");
    RefPtr<Widget> made(kind.CreateWidget());
    auto* blur = ItemCast<BlurWidget>(made.Get());
    ASSERT_NE(blur, nullptr);
    blur->LoadFromSource(source.Get());
    EXPECT_EQ(blur->GetIntensity(), c.want) << c.text;
    EXPECT_TRUE(blur->IsTintBlendModeAdd());
    EXPECT_EQ(blur->GetSmoothBorder()[3], 4.0f);
    EXPECT_EQ(blur->GetMask(), nullptr);
    // The offered space is ignored: the widget covers what its slot gives it.
    const Vector2 size = blur->Measure({500.0f, 500.0f}, 3);
    EXPECT_EQ(size.x, 0.0f);
    EXPECT_EQ(size.y, 0.0f);
  }
  BlurWidget blur;
  // NaN compares false with both bounds, so it needs its own check to end up as a valid intensity.
  blur.SetIntensity(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(blur.GetIntensity(), 1.0f);
}

using test::WorkspaceDrawTest;

// A blur over a white and black edge turns the edge into a ramp inside its rectangle only.
TEST_F(WorkspaceDrawTest, ASharpEdgeUnderABlurBecomesARamp) {
  Add(workspace_.Get(), 0xFFFFFFFF, {0, 0, 100, 160});
  Add(workspace_.Get(), 0xFF000000, {100, 0, 100, 160});
  RefPtr<BlurWidget> blur(new BlurWidget());
  blur->SetFlags(WidgetFlags::VISIBLE);
  blur->SetIntensity(1.0f);
  // The draw colour tints the blur: white leaves the colours.
  blur->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
  // Places the blur above the two fills, whose edge at x 100 it has to blur.
  blur->SetZOrder(1);
  WidgetSlotPtr slot(new FrameWidgetSlot(60, 20, 80, 40));
  workspace_->AddChild(blur.Get(), slot);
  manager_.Update(0.0f);

  // One channel is enough, as the picture holds only greys.
  const auto grey = [&](int x, int y) { return static_cast<int>(Pixel(x, y) & 0xFF); };
  // Above the largest channel value, so the first pixel passes.
  int previous = 256;
  int between = 0;
  for (int x = 60; x < 140; ++x) {
    // The row y 40 crosses the blur, which spans x 60 to 140 and y 20 to 60; y 10 below lies above
    // it.
    const int value = grey(x, 40);
    EXPECT_LE(value, previous) << "at " << x;
    previous = value;
    // Nearly white and nearly black pixels do not count, so a hard step would give 0.
    if (value > 20 && value < 235) ++between;
  }
  EXPECT_GE(between, 8) << "a ramp, not a step";
  EXPECT_EQ(grey(99, 10), 255) << "outside the rectangle the edge stays sharp";
  EXPECT_EQ(grey(100, 10), 0);
  EXPECT_EQ(Pixel(99, 40) >> 24, 0xFFu) << "opaque stays opaque";

  // Without intensity nothing is blurred.
  blur->SetIntensity(0.0f);
  manager_.Update(0.0f);
  EXPECT_EQ(grey(99, 40), 255);
  EXPECT_EQ(grey(100, 40), 0);
}

}  // namespace
}  // namespace tsr
