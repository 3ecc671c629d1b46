// Geometry, layout and control values that are not numbers (NaN, the infinities) pass every
// clamp and poison the layout pass: the setters refuse them and keep what they had.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "widgets/frame/frame_widget_slot.h"
#include "widgets/library/canvas/canvas_widget.h"
#include "widgets/library/controls/progress_bar_widget.h"
#include "widgets/library/controls/slider_widget.h"
#include "widgets/library/layout/grid_layout_widget.h"
#include "widgets/library/layout/layout_slots.h"
#include "widgets/library/layout/scale_widget.h"
#include "widgets/library/layout/size_layout_widget.h"

namespace tsr {
namespace {

// Each case pairs a setter with a getter that returns a list of floats, so that one loop can check
// them all. The loop sets 2, reads back what the object then holds, and offers NaN and both
// infinities in turn; after each of them the getter must still return the same list. The lambdas
// hold the objects by reference, so these are declared before the table.
TEST(FiniteGeometrySettersTest, ValuesThatAreNotNumbersAreRefused) {
  FrameWidgetSlot frame(1.0f, 2.0f, 3.0f, 4.0f);
  LayoutSlot layout;
  ScaleWidget scale;
  SizeLayoutWidget size;
  GridLayoutWidget grid;
  SliderWidget slider;
  ProgressBarWidget bar;
  CanvasWidget canvas;
  using L = SizeLayoutWidget;
  // Shared by the five slot cases. They work on the same frame, each starting from what the case
  // before left, which does no harm because the expected values are read anew per case.
  const auto slot_values = [&] {
    const Vector2 pos = frame.GetPos();
    const Vector2 extent = frame.GetSlotSize();
    return std::vector<float>{pos.x, pos.y, extent.x, extent.y};
  };
  struct Case {
    const char* name;
    std::function<void(float)> set;
    std::function<std::vector<float>()> get;
  };
  const Case cases[] = {
      {"slot rect", [&](float v) { frame.SetRect(v, 2.0f, 3.0f, 4.0f); }, slot_values},
      {"slot pos", [&](float v) { frame.SetPos(1.0f, v); }, slot_values},
      {"slot size", [&](float v) { frame.SetSize(v, 4.0f); }, slot_values},
      {"slot offsets", [&](float v) { frame.SetOffsets(1.0f, 2.0f, -4.0f, v); }, slot_values},
      {"slot move", [&](float v) { frame.Move(v, 0.0f); }, slot_values},
      {"padding", [&](float v) { layout.SetPadding(1.0f, v, 1.0f, 1.0f); },
       [&] {
         // Only the top side varies, but all four are compared: after the good call the padding is
         // 1, 2, 1, 1 and has to stay so.
         const WidgetPadding& p = layout.GetPadding();
         return std::vector<float>{p.left, p.top, p.right, p.bottom};
       }},
      {"scale", [&](float v) { scale.SetScale(v); }, [&] { return std::vector{scale.GetScale()}; }},
      {"size limit", [&](float v) { size.SetLimitValue(L::kMinWidth, v); },
       [&] { return std::vector{size.GetLimitValue(L::kMinWidth)}; }},
      {"fill weight", [&](float v) { grid.SetRowFillWeight(1, v); },
       [&] { return std::vector{grid.GetRowFillWeight(1)}; }},
      {"slider range", [&](float v) { slider.SetRange(0.0f, v); },
       [&] {
         // Both ends are read, since a refused maximum may disturb neither of them. The good call
         // leaves the range 0 to 2, so the 2 that a later case sets as the current value is still
         // inside it; the bar's maximum comes before its current value for the same reason.
         return std::vector{slider.GetMin(), slider.GetMax()};
       }},
      {"slider step", [&](float v) { slider.SetStep(v); },
       [&] { return std::vector{slider.GetStep()}; }},
      {"slider current", [&](float v) { slider.SetCurrent(v); },
       [&] { return std::vector{slider.GetCurrent()}; }},
      {"bar maximum", [&](float v) { bar.SetMax(v); }, [&] { return std::vector{bar.GetMax()}; }},
      {"bar current", [&](float v) { bar.SetCurrent(v); },
       [&] { return std::vector{bar.GetCurrent()}; }},
      {"canvas zoom", [&](float v) { canvas.SetZoom(v); },
       [&] { return std::vector{canvas.GetZoom()}; }},
      {"canvas offset",
       [&](float v) {
         canvas.SetOffsetPx({v, 1.0f});
       },
       [&] {
         return std::vector{canvas.GetOffsetPx().x, canvas.GetOffsetPx().y};
       }},
  };
  for (const Case& c : cases) {
    c.set(2.0f);  // a number is taken
    // Read back rather than assumed to be 2, because some getters return several numbers or values
    // worked out from the one set.
    const std::vector<float> kept = c.get();
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
      c.set(bad);
      // NaN is unequal even to itself, so a NaN that got stored fails this comparison.
      EXPECT_EQ(c.get(), kept) << c.name << " " << bad;
    }
  }
}

}  // namespace
}  // namespace tsr
