/*
 * Checks how a FrameWidget places its children from the anchors, offsets and alignment in their
 * slots. The fixture holds a visible 800 x 600 frame, and the tests add leaves of a known size to
 * it, run a layout pass or place one child, and compare the resulting screen rectangles. The
 * leaves count their measurements, which shows when layout asks for a content size and when it
 * does without. Further tests cover measuring the frame itself, the clearing of dirty flags, and
 * the free functions that align a child in a box, count visible children and check anchors.
 */
#include "widgets/frame/frame_widget.h"

#include <gtest/gtest.h>

#include <string>

#include "support/script/script_test_tools.h"
#include "system/core/ref_count.h"
#include "widgets/core/widget_flags.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/layout/layout_rect.h"

namespace tsr {
namespace {

using test::CaptureLog;

// A leaf of a known measured size that counts its measurements.
class FixedSizeWidget : public Widget {
 public:
  explicit FixedSizeWidget(Vector2 size) : size_(size) {}
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override {
    // The offered space is ignored, so a change in a child's size comes from the slot and not from
    // the leaf.
    ++measure_count;
    return size_;
  }
  int measure_count = 0;

 private:
  Vector2 size_;
};

void ExpectRect(const WidgetRect& rect, float x, float y, float width, float height) {
  EXPECT_FLOAT_EQ(rect.x, x);
  EXPECT_FLOAT_EQ(rect.y, y);
  EXPECT_FLOAT_EQ(rect.width, width);
  EXPECT_FLOAT_EQ(rect.height, height);
}

class FrameLayoutTest : public testing::Test {
 protected:
  // The frame has no parent to place it, so its rectangle is set by hand; the expected rectangles
  // are worked out from this 800 x 600.
  FrameLayoutTest() : frame_(new FrameWidget()) {
    frame_->SetFlags(WidgetFlags::VISIBLE);
    frame_->SetScreenRect({0, 0, 800, 600});
  }

  // A visible child added to the frame with `slot` (the default when null).
  template <class Kind = FixedSizeWidget>
  Kind* AddChild(FrameWidgetSlot* slot, Vector2 size = {40, 20}) {
    // The local reference ends with this call, so the returned raw pointer is good only while the
    // frame keeps the child. Don't use it after RemoveChild.
    RefPtr<Kind> child(new Kind(size));
    child->SetFlags(WidgetFlags::VISIBLE);
    WidgetSlotPtr holder(slot);
    frame_->AddChild(child.Get(), holder);
    return child.Get();
  }

  RefPtr<FrameWidget> frame_;
};

struct SlotCase {
  const char* name;
  Vector2 anchor_min;
  Vector2 anchor_max;
  // Left, top, right and bottom. Where the two anchors differ, these are insets from the anchored
  // edges: 10 on both sides of 800 leaves 780. Where they coincide, right counts back from the
  // same point, so left 0 and right -100 make a width of 100.
  float offsets[4];
  Vector2 alignment;
  bool size_to_content;
  WidgetRect expected;
};

TEST_F(FrameLayoutTest, ChildRectanglesFromTheirSlots) {
  // In the centred case the anchor point is (400, 300), and an alignment of 0.5 moves the 100 x 30
  // box back by half its size, to (350, 285). In the content box case the anchor is (800, 600),
  // the offsets take off 10 each way and full alignment takes off the measured 40 x 20, giving
  // (750, 570). The content height case keeps its width from the insets, 800 - 5 - 7 = 788.
  const SlotCase kCases[] = {
      {"default", {0, 0}, {0, 0}, {0, 0, -100, -30}, {0, 0}, false, {0, 0, 100, 30}},
      {"centred",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0, -100, -30},
       {0.5f, 0.5f},
       false,
       {350, 285, 100, 30}},
      {"stretched", {0, 0}, {1, 1}, {10, 10, 10, 10}, {0, 0}, false, {10, 10, 780, 580}},
      // Stretched across, so only the height is the measured one.
      {"content height", {0, 0}, {1, 0}, {5, 6, 7, -100}, {0, 0}, true, {5, 6, 788, 20}},
      {"content box", {1, 1}, {1, 1}, {-10, -10, 0, 0}, {1, 1}, true, {750, 570, 40, 20}},
  };
  for (const SlotCase& c : kCases) {
    SCOPED_TRACE(c.name);
    auto* slot = new FrameWidgetSlot();
    slot->SetAnchorMin(c.anchor_min);
    slot->SetAnchorMax(c.anchor_max);
    slot->SetOffsets(c.offsets[0], c.offsets[1], c.offsets[2], c.offsets[3]);
    slot->SetAlignment(c.alignment.x, c.alignment.y);
    slot->SetSizeToContent(c.size_to_content);
    FixedSizeWidget* child = AddChild(slot);
    frame_->UpdateLayoutRecursive();
    const WidgetRect& rect = child->GetScreenRect();
    ExpectRect(rect, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    // A child is measured once in the pass when its slot asks for content size, and not at all
    // otherwise.
    EXPECT_EQ(child->measure_count, c.size_to_content ? 1 : 0);
    frame_->RemoveChild(child);
  }
}

TEST_F(FrameLayoutTest, DefaultChildSlotIsATopLeftBox) {
  RefPtr<FixedSizeWidget> child(new FixedSizeWidget({1, 1}));
  child->SetFlags(WidgetFlags::VISIBLE);
  frame_->AddChild(child.Get());
  ASSERT_NE(ItemCast<FrameWidgetSlot>(child->GetSlot()), nullptr);
  frame_->UpdateLayoutRecursive();
  // The default slot gives the same box as offsets of (0, 0, -100, -30) with both anchors at the
  // top left.
  ExpectRect(child->GetScreenRect(), 0, 0, 100, 30);
}

TEST_F(FrameLayoutTest, MeasureCountsOnlyVisibleChildren) {
  AddChild(new FrameWidgetSlot(10, 20, 100, 30));
  auto* content = new FrameWidgetSlot(FrameAnchorPreset::kStretchHorizontal, 4, 5, 6, 0);
  content->SetSizeToContent(true);
  AddChild(content, {300, 50});
  // Counted, this child would raise the result to 500 x 500, so the smaller size below proves that
  // hidden children are left out.
  FixedSizeWidget* hidden =
      AddChild(new FrameWidgetSlot(FrameAnchorPreset::kTopLeft, 0, 0, -500, -500));
  hidden->ClearFlags(WidgetFlags::VISIBLE);
  // (110, 50) from the box; (4 + 300 + 6, 5 + 50) from the content child.
  const Vector2 size = frame_->Measure({1, 1}, 3);
  // The frame takes the largest extent per axis, max(110, 310) and max(50, 55), and does not clamp
  // it to the {1, 1} it was offered.
  EXPECT_FLOAT_EQ(size.x, 310);
  EXPECT_FLOAT_EQ(size.y, 55);
  EXPECT_EQ(CountVisibleChildren(frame_.Get()), 2u);
  EXPECT_EQ(CountVisibleChildren(hidden), 0u);
  EXPECT_EQ(CountVisibleChildren(nullptr), 0u);
}

TEST(AlignChildMeasureTest, MeasuresTheChildUnlessBothDirectionsStretch) {
  RefPtr<FixedSizeWidget> child(new FixedSizeWidget({40, 20}));
  // A size no measurement returns, so the checks can tell whether the output was written.
  Vector2 measured{-1, -1};
  const WidgetRect rect =
      AlignChildRect({0, 0, 100, 50}, {}, 1, 3, child.Get(), nullptr, &measured);
  // Alignment 1 centres the measured width, (100 - 40) / 2 = 30, while alignment 3 stretches the
  // height to the full 50.
  ExpectRect(rect, 30, 0, 40, 50);
  EXPECT_EQ(child->measure_count, 1);
  EXPECT_FLOAT_EQ(measured.x, 40);
  EXPECT_FLOAT_EQ(measured.y, 20);

  // With both directions stretched the measured size would not matter, so the child is not asked:
  // the count stays at 1 and the output keeps its -1.
  measured = {-1, -1};
  ExpectRect(AlignChildRect({0, 0, 100, 50}, {}, 3, 3, child.Get(), nullptr, &measured), 0, 0, 100,
             50);
  EXPECT_EQ(child->measure_count, 1);
  EXPECT_FLOAT_EQ(measured.x, -1);
}

TEST_F(FrameLayoutTest, PassSkipsHiddenSubtreesAndClearsChildFlags) {
  FixedSizeWidget* shown = AddChild(new FrameWidgetSlot(1, 2, 3, 4));
  FixedSizeWidget* hidden = AddChild(new FrameWidgetSlot(5, 6, 7, 8));
  hidden->ClearFlags(WidgetFlags::VISIBLE);
  // A marker rectangle that no layout would produce here; finding it unchanged after the pass
  // shows that the hidden child was not placed.
  hidden->SetScreenRect({-1, -1, -1, -1});
  for (Widget* widget : {static_cast<Widget*>(frame_.Get()), static_cast<Widget*>(shown),
                         static_cast<Widget*>(hidden)}) {
    widget->SetFlags(WidgetFlags::DIRTY);
  }
  frame_->UpdateLayoutRecursive();
  ExpectRect(shown->GetScreenRect(), 1, 2, 3, 4);
  ExpectRect(hidden->GetScreenRect(), -1, -1, -1, -1);
  EXPECT_EQ(shown->GetFlags() & WidgetFlags::DIRTY, 0u);
  // The flag is cleared on a hidden child too, even though the pass does not lay it out.
  EXPECT_EQ(hidden->GetFlags() & WidgetFlags::DIRTY, 0u);
  // The widget a pass starts on keeps its flag: its parent clears it.
  EXPECT_NE(frame_->GetFlags() & WidgetFlags::DIRTY, 0u);
}

TEST_F(FrameLayoutTest, RelayoutChildPlacesOneChild) {
  FixedSizeWidget* first = AddChild(new FrameWidgetSlot(1, 2, 3, 4));
  FixedSizeWidget* second = AddChild(new FrameWidgetSlot(5, 6, 7, 8));
  frame_->RelayoutChild(second);
  ExpectRect(second->GetScreenRect(), 5, 6, 7, 8);
  // No full pass has run, so the sibling still has the empty rectangle it was created with.
  ExpectRect(first->GetScreenRect(), 0, 0, 0, 0);
  frame_->RelayoutChild(nullptr);
}

TEST_F(FrameLayoutTest, PositionAndSizeNeedEqualAnchors) {
  auto* slot = new FrameWidgetSlot();
  // The minimum anchor stays at (0, 0), so the anchors agree horizontally and differ vertically.
  slot->SetAnchorMax({0, 1});
  FixedSizeWidget* child = AddChild(slot);
  bool answer = true;
  // The last argument picks the directions to check: 1 is horizontal, 2 vertical and 3 both.
  const std::string log = CaptureLog([&] { answer = CheckAnchorsForPosSize(child, 3); });
  EXPECT_FALSE(answer);
  const std::string message =
      "Position/Size works only when min and max anchor is the same in given direction";
  const size_t first = log.find(message);
  ASSERT_NE(first, std::string::npos);
  // Just the vertical direction fails, so the message is logged once even though both were
  // checked.
  EXPECT_EQ(log.find(message, first + 1), std::string::npos);
  EXPECT_TRUE(CheckAnchorsForPosSize(child, 1));
  EXPECT_NE(CaptureLog([&] { answer = CheckAnchorsForPosSize(child, 2); }).find(message),
            std::string::npos);
  EXPECT_FALSE(answer);
}

}  // namespace
}  // namespace tsr
