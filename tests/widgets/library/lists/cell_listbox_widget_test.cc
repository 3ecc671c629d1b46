// What the widget-cell list boxes share, apart from the host's input: cells sliding into place.

#include "widgets/library/lists/cell_listbox_widget.h"

#include <gtest/gtest.h>

#include <vector>

#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/library/lists/generic_listbox_widget.h"
#include "widgets/library/lists/listbox_test_support.h"

namespace tsr {
namespace {

double now_seconds = 0.0;
double TestClock() {
  return now_seconds;
}

// Every list box slides its cells by the time since its own last draw: the second of two lists
// drawn in one frame moves as far as the first.
TEST(CellListboxTest, EachListSlidesByTheTimeSinceItsOwnDraw) {
  test::LibraryUi ui;
  std::vector<RefPtr<GenericListboxWidget>> lists;
  std::vector<RefPtr<test::FixedLeaf>> leaves;
  for (int i = 0; i < 2; ++i) {
    lists.push_back(test::MakeList<GenericListboxWidget>(ui.manager, ui.workspace, 100.0f, 100.0f));
    ASSERT_TRUE(lists.back());
    lists.back()->SetStyle(test::UniformStyle(3, 31, 10.0f, 0.0f).Get());
    lists.back()->SetClock(&TestClock);
    lists.back()->SetReorderEnabled(true);
    leaves.push_back(ui.Leaf(lists.back().Get(), 80.0f, 20.0f));
    lists.back()->AddCell(0, leaves.back().Get());
    lists.back()->Update();
  }
  test::RecordingWidgetRenderer renderer;
  WidgetDrawContext context;
  context.renderer = &renderer;
  now_seconds = 10.0;
  for (auto& list : lists) list->Draw(&context);  // the first draw: no time has passed
  for (auto& list : lists) list->GetCell(0, 0)->slide_offset = 20.0f;
  now_seconds = 10.05;
  for (auto& list : lists) list->Draw(&context);
  // A twentieth of a second brings a 20-pixel slide home.
  EXPECT_EQ(lists[0]->GetCell(0, 0)->slide_offset, 0.0f);
  EXPECT_EQ(lists[1]->GetCell(0, 0)->slide_offset, 0.0f);
}

}  // namespace
}  // namespace tsr
