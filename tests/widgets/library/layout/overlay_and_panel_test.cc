/*
 * Checks how two containers place children on a LibraryUi workspace: one stacks them over each
 * other by slot alignment, the other gives each a frame slot. Screen rectangles are set by hand
 * and Measure and ArrangeChildren called directly, so no frame has to run. The drawing part
 * records primitives and reads where the first one landed.
 */
#include <gtest/gtest.h>

#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/imageset/image_set.h"
#include "widgets/library/layout/overlay_widget.h"
#include "widgets/library/layout/panel_widget.h"
#include "widgets/library/library_ui.h"
#include "widgets/style/widget_style.h"

namespace tsr {
namespace {

TEST(OverlayWidgetTest, StacksChildrenByTheirAlignment) {
  test::LibraryUi ui;
  RefPtr<OverlayWidget> overlay = ui.Make<OverlayWidget>();
  overlay->SetScreenRect({10.0f, 10.0f, 100.0f, 50.0f});
  RefPtr<test::FixedLeaf> centred = ui.Leaf(overlay.Get(), 40.0f, 20.0f);
  RefPtr<test::FixedLeaf> large = ui.Leaf(overlay.Get(), 300.0f, 20.0f);
  RefPtr<test::FixedLeaf> stretched = ui.Leaf(overlay.Get(), 40.0f, 20.0f);
  auto* stretch_slot = ItemCast<AlignableSlot>(stretched->GetSlot());
  stretch_slot->SetHorizontalAlign(3);
  stretch_slot->SetVerticalAlign(3);
  stretch_slot->SetPadding(5.0f, 5.0f, 5.0f, 5.0f);
  // The widest child gives 300. The tallest is the stretched one, whose 20 grows by 5 of padding
  // above and below to 30.
  EXPECT_TRUE(test::SizeIs(overlay->Measure({0.0f, 0.0f}, 0), 300.0f, 30.0f));

  // Cleared after Measure so that the check below covers ArrangeChildren alone.
  stretched->measures = 0;
  overlay->ArrangeChildren();
  // Centred on both axes: 10 + (100 - 40) / 2 = 40 and 10 + (50 - 20) / 2 = 25.
  EXPECT_EQ(centred->GetScreenRect(), (WidgetRect{40, 25, 40, 20}));
  // Larger than the overlay: its size, at its left edge.
  EXPECT_EQ(large->GetScreenRect(), (WidgetRect{10, 25, 100, 20}));
  EXPECT_EQ(stretched->GetScreenRect(), (WidgetRect{15, 15, 90, 40}));
  EXPECT_EQ(stretched->measures, 0);
}

TEST(PanelWidgetTest, PlacesByFrameSlotsClipsAtZeroAndDrawsItsFrameByState) {
  test::LibraryUi ui;
  RefPtr<PanelWidget> panel = ui.Make<PanelWidget>();
  panel->SetScreenRect({10.0f, 20.0f, 30.0f, -5.0f});
  // A negative height gives an empty clip, not an inverted one.
  EXPECT_EQ(panel->GetClipRect(), (WidgetRect{10, 20, 30, 0}));
  RefPtr<test::FixedLeaf> child = ui.Leaf(panel.Get(), 40.0f, 20.0f);
  ASSERT_NE(ItemCast<FrameWidgetSlot>(child->GetSlot()), nullptr);
  panel->SetScreenRect({10.0f, 20.0f, 300.0f, 200.0f});
  panel->ArrangeChildren();
  EXPECT_EQ(child->GetScreenRect(), (WidgetRect{10, 20, 100, 30}));  // the default 100 x 30

  // Only the "Right" part has an image, in each state: it shows at the right edge, from the
  // normal row unless the context draws disabled.
  ResetWidgetDrawState();
  test::RecordingWidgetRenderer renderer;
  WidgetDrawContext context;
  context.renderer = &renderer;
  context.clip_rect = {0.0f, 0.0f, 4096.0f, 4096.0f};
  RefPtr<ImageSet> set(new ImageSet());
  const int32_t normal = set->AddImage("normal", ImageSetEntry{0, 0, 0, 1, 1, 4.0f, 8.0f});
  const int32_t disabled = set->AddImage("disabled", ImageSetEntry{0, 0, 0, 1, 1, 6.0f, 8.0f});
  RefPtr<WidgetStyle> style(new WidgetStyle(2, 9));
  style->SetImageSet(set.Get());
  style->SetStateImage(0, 3, normal);
  style->SetStateImage(1, 3, disabled);
  panel->SetStyle(style.Get());
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off);
    renderer.drawn.clear();
    context.widget_flags = off ? kDrawFlagDisabled : 0;
    panel->Draw(&context);
    context.EndPrimitive();
    ASSERT_FALSE(renderer.drawn.empty());
    // The panel's right edge is 10 + 300 = 310 and the image ends there, so x is 306 for the
    // normal image and 304 for the disabled one.
    EXPECT_EQ(renderer.drawn[0].x, 310.0f - (off ? 6.0f : 4.0f));
  }
  context.EndAndReleaseFont();
}

}  // namespace
}  // namespace tsr
