#include "widgets/library/scroll_layout_widget.h"

#include <gtest/gtest.h>

#include "widgets/manager/widget_manager.h"
#include "widgets/widget_test_kinds.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// Content that measures 100 x 300.
class TallContent : public test::TestFrame {
 public:
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override {
    return {100.0f, 300.0f};
  }
};

// A 100 x 100 view over a 100 x 300 content whose item sits at (0, 250), 20 high.
struct ScrollFixture {
  ScrollFixture() {
    scroll->SetScreenRect({0.0f, 0.0f, 100.0f, 100.0f});
    content->SetVisible(true);
    scroll->AddChild(content.Get());
    content->AddChild(item.Get());
    content->SetScreenRect({0.0f, 0.0f, 100.0f, 300.0f});
    item->SetScreenRect({0.0f, 250.0f, 100.0f, 20.0f});
  }

  RefPtr<ScrollLayoutWidget> scroll{new ScrollLayoutWidget()};
  RefPtr<Widget> content{new TallContent()};
  RefPtr<Widget> item = test::MakeFrame("item");
};

TEST(ScrollLayoutWidgetTest, ScrollToRectMovesTheContentJustEnoughAndNoFurther) {
  struct Case {
    WidgetRect rect;
    float content_y;
  };
  const Case cases[] = {
      {{0.0f, 10.0f, 10.0f, 10.0f}, 0.0f},       // shown already
      {{0.0f, 250.0f, 10.0f, 20.0f}, -170.0f},   // its end comes to the view's end
      {{0.0f, 150.0f, 10.0f, 400.0f}, -150.0f},  // taller than the view: its start shows
      {{0.0f, 290.0f, 10.0f, 50.0f}, -200.0f},   // past the content: stops at its end
      {{0.0f, -40.0f, 10.0f, 10.0f}, 0.0f},      // above the content: stays at its start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rect.y);
    ScrollFixture f;
    f.scroll->ScrollToRect(c.rect);
    EXPECT_FLOAT_EQ(f.content->GetScreenRect().y, c.content_y);
    EXPECT_FLOAT_EQ(f.item->GetScreenRect().y, 250.0f + c.content_y);
    EXPECT_FLOAT_EQ(f.scroll->GetScrollOffset().y, -c.content_y);
    EXPECT_FLOAT_EQ(f.content->GetScreenRect().x, 0.0f);
  }
}

TEST(ScrollLayoutWidgetTest, ScrollingBackAndTheLayoutPassKeepTheOffset) {
  ScrollFixture f;
  f.scroll->ScrollToRect(f.item->GetScreenRect());
  ASSERT_FLOAT_EQ(f.content->GetScreenRect().y, -170.0f);
  // Back up to a rectangle 120 above the view.
  f.scroll->ScrollToRect({0.0f, -120.0f, 10.0f, 10.0f});
  EXPECT_FLOAT_EQ(f.content->GetScreenRect().y, -50.0f);
  EXPECT_FLOAT_EQ(f.scroll->GetScrollOffset().y, 50.0f);
  // The layout pass places the content by the offset at its measured size.
  f.scroll->ArrangeChildren();
  EXPECT_EQ(f.content->GetScreenRect(), (WidgetRect{0.0f, -50.0f, 100.0f, 300.0f}));
  // A taller view pulls the offset back so the content still covers it.
  f.scroll->SetScreenRect({0.0f, 0.0f, 100.0f, 280.0f});
  f.scroll->ArrangeChildren();
  EXPECT_FLOAT_EQ(f.scroll->GetScrollOffset().y, 20.0f);
}

TEST(ScrollLayoutWidgetTest, IsAScrollContainerOfOneChildWithTheOffsetInReferenceUnits) {
  WidgetManager manager;
  RefPtr<WorkspaceWidget> workspace(new WorkspaceWidget());
  workspace->SetPixelSize(3840, 2160);  // scale 2
  ScrollFixture f;
  workspace->AddChild(f.scroll.Get());
  EXPECT_TRUE(f.scroll->IsScrollContainer());
  EXPECT_EQ(f.scroll->GetChildCapacity(), 0);
  const GenericArray<Widget*> ancestors = WorkspaceWidget::CollectScrollAncestors(f.item.Get());
  ASSERT_EQ(ancestors.Count(), 1u);
  EXPECT_EQ(ancestors[0], f.scroll.Get());

  f.scroll->SetScreenRect({0.0f, 0.0f, 100.0f, 100.0f});
  f.content->SetScreenRect({0.0f, 0.0f, 100.0f, 300.0f});
  f.item->SetScreenRect({0.0f, 250.0f, 100.0f, 20.0f});
  f.scroll->ScrollToRect(f.item->GetScreenRect());
  EXPECT_FLOAT_EQ(f.content->GetScreenRect().y, -170.0f);
  EXPECT_FLOAT_EQ(f.scroll->GetScrollOffset().y, 85.0f);
}

}  // namespace
}  // namespace tsr
