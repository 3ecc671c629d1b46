/*
 * Checks a window's title bar, content area and collapsed state on widgets made by a LibraryUi.
 * WindowStyle supplies images of known size, from which the expected title height and measured
 * width follow. The first test sets up the window directly and arranges one child; the second goes
 * from the class descriptor through a property container to LoadFromSource, then measures.
 */
#include "widgets/library/window/window_widget.h"

#include <gtest/gtest.h>

#include "reflection/containers/base_container.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/library/library_ui.h"
#include "widgets/widget_test_kinds.h"

namespace tsr {
namespace {

// Images of the style: 10 x 10 except TitleRightTop (4 high) and TitleBottom (6 high).
RefPtr<WidgetStyle> WindowStyle() {
  RefPtr<WidgetStyle> style = test::UniformStyle(2, 18, 10.0f, 10.0f);
  ImageSet* set = style->GetImageSet();
  const int32_t top = set->AddImage("top", ImageSetEntry{0, 0, 0, 1, 1, 10.0f, 4.0f});
  const int32_t bottom = set->AddImage("bottom", ImageSetEntry{0, 0, 0, 1, 1, 10.0f, 6.0f});
  for (int32_t state = 0; state < 2; ++state) {
    style->SetStateImage(state, WindowWidget::kTitleRightTop, top);
    style->SetStateImage(state, WindowWidget::kTitleBottom, bottom);
  }
  return style;
}

TEST(WindowWidgetTest, TheContentSitsBelowTheTitleBarWithItsStyledEdges) {
  test::LibraryUi ui;
  RefPtr<WindowWidget> window = ui.Make<WindowWidget>();
  EXPECT_FLOAT_EQ(window->GetTitleHeight(), WindowWidget::kDefaultTitleSize);
  window->SetStyle(WindowStyle().Get());
  EXPECT_FLOAT_EQ(window->GetTitleHeight(), 40.0f);  // 30 + (4 + 6) / 1
  window->SetScreenRect({10.0f, 20.0f, 200.0f, 100.0f});
  RefPtr<Widget> child = test::MakeFrame("child");
  WidgetSlotPtr slot(new FrameWidgetSlot(FrameAnchorPreset::kStretch, 0.0f, 0.0f, 0.0f, 0.0f));
  window->AddChild(child.Get(), slot);
  child->SetVisible(true);
  window->ArrangeChildren();
  // The title takes 40 off the top: y is 20 + 40 = 60 and the height 100 - 40 = 60. The stretched
  // slot has no margins, so x and width are the window's own.
  EXPECT_EQ(child->GetScreenRect(), (WidgetRect{10.0f, 60.0f, 200.0f, 60.0f}));

  window->SetTitleVisible(false);
  EXPECT_FLOAT_EQ(window->GetTitleHeight(), 0.0f);
  // The child's rect is checked only after arranging again. A hidden title gives its 40 units
  // back, so the child fills the whole window rect.
  window->ArrangeChildren();
  EXPECT_EQ(child->GetScreenRect(), (WidgetRect{10.0f, 20.0f, 200.0f, 100.0f}));

  // Collapsing hides every child, unfolding shows them all again.
  window->SetCollapsed(true);
  // The mask is needed because the same flags also hold kStateCollapsible.
  EXPECT_EQ(window->GetStateFlags() & WindowWidget::kStateCollapsed, 8u);
  EXPECT_FALSE(child->IsVisible());
  window->SetCollapsed(false);
  EXPECT_TRUE(child->IsVisible());
}

TEST(WindowWidgetTest, LoadsItsPropertiesAndMeasuresTheFirstPartAndTheContent) {
  test::LibraryUi ui;
  BaseClass* descriptor = ui.FindClass("WindowWidgetClass");
  ASSERT_NE(descriptor, nullptr);
  RefPtr<BaseContainer> source = descriptor->CreateContainer(ResourceName());
  // Declared defaults: a hidden title, 30 units, collapsible; the cursor is not ignored.
  EXPECT_FALSE(source->GetBoolByName("Title Visible"));
  EXPECT_FLOAT_EQ(source->GetFloatByName("Title Size"), 30.0f);
  EXPECT_TRUE(source->GetBoolByName("Is Collapsible"));
  EXPECT_FALSE(source->GetBoolByName("Ignore Cursor"));
  using C = WindowWidgetClass;
  // The overrides go in before LoadFromSource and differ from the declared defaults of 30 and
  // true, so the values read back must come from the source. The title's visibility is left at its
  // default, false.
  source->SetValueFromText(C::title_size_index, "12");
  source->SetValueFromText(C::collapsible_index, "0");
  source->SetValueFromText(C::title_index, "Tools");
  RefPtr<WindowWidget> window = ui.Make<WindowWidget>();
  window->LoadFromSource(source.Get());
  EXPECT_FALSE(window->IsTitleVisible());
  EXPECT_FLOAT_EQ(window->GetTitleSize(), 12.0f);
  EXPECT_EQ(window->GetStateFlags() & WindowWidget::kStateCollapsible, 0u);
  EXPECT_EQ(std::u16string(window->GetTitle().sv()), u"Tools");

  window->SetStyle(WindowStyle().Get());
  ui.Leaf(window.Get(), 5.0f, 5.0f);
  // TitleLeftTop's width plus the children's frame content (a default slot is 100 x 30).
  EXPECT_TRUE(test::SizeIs(window->Measure({0.0f, 0.0f}, 0), 110.0f, 30.0f));
  window->SetCollapsed(true);
  // Collapsing takes the children's 100 x 30 out of the sum, which leaves the 10 of TitleLeftTop
  // and no height.
  EXPECT_TRUE(test::SizeIs(window->Measure({0.0f, 0.0f}, 0), 10.0f, 0.0f));
}

}  // namespace
}  // namespace tsr
