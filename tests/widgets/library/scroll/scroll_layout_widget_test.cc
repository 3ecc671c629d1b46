#include "widgets/library/scroll/scroll_layout_widget.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "reflection/containers/base_container.h"
#include "support/process/capture_log.h"
#include "widgets/events/widget_event_handler.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/library/library_ui.h"

namespace tsr {
namespace {

// Records the scroll events it sees as "<kind> h,v>h,v" and answers NeedScroll as told.
class ScrollRecorder : public WidgetEventHandler {
 public:
  bool OnEvent(WidgetEvent& event) override {
    auto* scroll = ItemCast<WidgetEventScrollChange>(&event);
    if (scroll == nullptr) return false;
    char line[96];
    std::snprintf(line, sizeof line, "%s %g,%g>%g,%g", event.GetClassName().c_str(),
                  scroll->old_horizontal, scroll->old_vertical, scroll->new_horizontal,
                  scroll->new_vertical);
    seen.emplace_back(line);
    return event.IsA(WidgetEventNeedScroll::kClassHash) && take_over;
  }

  std::vector<std::string> seen;
  bool take_over = false;
};

// A 100 x 100 vertical scroll layout over a 100 x 400 content, without bars.
struct ScrollFixture {
  ScrollFixture() {
    // Layout passes the scroll runs keep it where it is.
    WidgetSlotPtr slot(new FrameWidgetSlot(0.0f, 0.0f, 100.0f, 100.0f));
    scroll->SetSlot(slot);
    scroll->SetScreenRect({0.0f, 0.0f, 100.0f, 100.0f});
    scroll->AddHandler(&recorder);
  }
  ~ScrollFixture() { scroll->RemoveHandler(&recorder); }

  test::LibraryUi ui;
  RefPtr<ScrollLayoutWidget> scroll = ui.Make<ScrollLayoutWidget>();
  RefPtr<test::FixedLeaf> content = ui.Leaf(scroll.Get(), 100.0f, 400.0f);
  ScrollRecorder recorder;
};

TEST(ScrollLayoutTest, APositionSetBeforeTheFirstPassIsOfferedAnnouncedAndKept) {
  ScrollFixture f;
  f.scroll->SetScrollPosition({0.0f, 0.5f}, false, false);
  EXPECT_EQ(f.recorder.seen, (std::vector<std::string>{"WidgetEventNeedScroll 0,0>0,0.5",
                                                       "WidgetEventScrollChange 0,0>0,0.5"}));
  // The content that did not exist before the pass has no offset to keep: the position stays.
  f.scroll->ArrangeChildren();
  EXPECT_FLOAT_EQ(f.scroll->GetScrollPosition().y, 0.5f);
  EXPECT_EQ(f.content->GetScreenRect(), (WidgetRect{0, -150, 100, 400}));
  EXPECT_FLOAT_EQ(f.scroll->GetViewFractions().y, 0.25f);

  // The same position again (clamped first) sends nothing; no-offer skips NeedScroll.
  f.recorder.seen.clear();
  f.scroll->SetScrollPosition({-3.0f, 0.5f}, false, false);
  f.scroll->SetScrollPosition({0.0f, 2.0f}, true, false);
  EXPECT_EQ(f.recorder.seen, (std::vector<std::string>{"WidgetEventScrollChange 0,0.5>0,1"}));

  // A content that overflowed keeps its pixel offset when it grows: 300 of 300 is 300 of 500.
  f.scroll->ArrangeChildren();
  f.content->SetSize(100.0f, 600.0f);
  f.scroll->ArrangeChildren();
  EXPECT_FLOAT_EQ(f.scroll->GetScrollPosition().y, 0.6f);
  EXPECT_FLOAT_EQ(f.content->GetScreenRect().y, -300.0f);
}

TEST(ScrollLayoutTest, ANeedScrollHandlerThatTakesOverStopsTheChange) {
  ScrollFixture f;
  f.recorder.take_over = true;
  f.scroll->SetScrollPosition({0.0f, 0.5f}, false, false);
  EXPECT_EQ(f.recorder.seen, (std::vector<std::string>{"WidgetEventNeedScroll 0,0>0,0.5"}));
  EXPECT_FLOAT_EQ(f.scroll->GetScrollPosition().y, 0.0f);
}

TEST(ScrollLayoutTest, BarsTakeRoomInMeasureAndClipAndShowWhenNeeded) {
  ScrollFixture f;
  f.scroll->SetStyle(test::UniformStyle(3, 6, 10.0f, 4.0f).Get());
  EXPECT_FLOAT_EQ(f.scroll->GetBarThickness(), 10.0f);
  EXPECT_TRUE(test::SizeIs(f.scroll->Measure({0.0f, 0.0f}, 0), 110.0f, 400.0f));
  EXPECT_EQ(f.scroll->GetChildClipRect(), (WidgetRect{0, 0, 90, 100}));
  // A content that fits: fraction 1, no offset.
  f.content->SetSize(50.0f, 50.0f);
  f.scroll->SetScrollPosition({0.0f, 1.0f}, true, false);
  f.scroll->ArrangeChildren();
  EXPECT_FLOAT_EQ(f.scroll->GetViewFractions().y, 1.0f);
  // At its own height, centred across the view less the bar.
  EXPECT_EQ(f.content->GetScreenRect(), (WidgetRect{20, 0, 50, 50}));
}

TEST(ScrollLayoutTest, ScrollToViewShowsTheRectangleOrItsTopEdge) {
  struct Case {
    WidgetRect rect;
    float position;
  };
  const Case cases[] = {
      {{0, 10, 10, 10}, 0.0f},              // shown already
      {{0, 250, 10, 20}, 170.0f / 300.0f},  // its bottom comes to the view's bottom
      {{0, 150, 10, 400}, 0.5f},            // taller than the view: its top at the view's top
      {{0, 390, 10, 200}, 1.0f},            // past the content: as far as it goes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rect.y);
    ScrollFixture f;
    f.scroll->ArrangeChildren();
    f.scroll->ScrollToView(c.rect);
    EXPECT_NEAR(f.scroll->GetScrollPosition().y, c.position, 1e-6f);
  }
}

// NaN passes every clamp: a position, pixel offset or rectangle that is not a number anywhere
// is refused, and the content keeps where it was.
TEST(ScrollLayoutTest, NonFinitePositionsPixelsAndRectanglesAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<void(ScrollLayoutWidget&)> call;
  };
  const Case cases[] = {
      {"position NaN",
       [&](ScrollLayoutWidget& s) {
         s.SetScrollPosition({0.0f, nan}, false, true);
       }},
      {"position inf",
       [&](ScrollLayoutWidget& s) {
         s.SetScrollPosition({inf, 0.2f}, true, false);
       }},
      {"pixels NaN",
       [&](ScrollLayoutWidget& s) {
         s.SetScrollPixels({0.0f, nan}, false);
       }},
      {"pixels -inf",
       [&](ScrollLayoutWidget& s) {
         s.SetScrollPixels({0.0f, -inf}, true);
       }},
      {"view y NaN",
       [&](ScrollLayoutWidget& s) {
         s.ScrollToView({0, nan, 10, 10});
       }},
      {"view height inf",
       [&](ScrollLayoutWidget& s) {
         s.ScrollToView({0, 250, 10, inf});
       }},
      {"view width NaN",
       [&](ScrollLayoutWidget& s) {
         s.ScrollToView({0, 250, nan, 10});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollFixture f;
    f.scroll->SetScrollPosition({0.0f, 0.5f}, true, false);
    f.scroll->ArrangeChildren();
    f.recorder.seen.clear();
    c.call(*f.scroll);
    EXPECT_TRUE(f.recorder.seen.empty());
    EXPECT_EQ(f.scroll->GetScrollPosition().y, 0.5f);
    EXPECT_EQ(f.scroll->GetScrollPosition().x, 0.0f);
    f.scroll->ArrangeChildren();
    EXPECT_EQ(f.content->GetScreenRect(), (WidgetRect{0, -150, 100, 400}));
  }
}

TEST(ScrollLayoutTest, OneChildAndTheDescriptorsDefaults) {
  ScrollFixture f;
  EXPECT_EQ(f.scroll->GetChildCapacity(), 0);
  BaseClass* kind = f.ui.FindClass("ScrollLayoutWidgetClass");
  ASSERT_NE(kind, nullptr);
  RefPtr<BaseContainer> source = kind->CreateContainer(ResourceName());
  EXPECT_EQ(source->GetInt(WidgetClass::clipping_index), 1);
  EXPECT_FALSE(source->GetBool(WidgetClass::ignore_cursor_index));
  EXPECT_EQ(source->GetInt(ScrollLayoutWidgetClass::direction_index), 2);
  source->SetValueFromText(ScrollLayoutWidgetClass::direction_index, "3");
  source->SetValueFromText(ScrollLayoutWidgetClass::always_visible_index, "1");
  f.scroll->LoadFromSource(source.Get());
  EXPECT_EQ(f.scroll->GetScrollDirection(), 3);
  EXPECT_TRUE(f.scroll->IsScrollbarAlwaysVisible());
}

}  // namespace
}  // namespace tsr
