/*
 * Checks how the grid sizes its rows and columns, places children that span several of them and
 * handles extreme indexes. The fixture adds fixed-size leaves to a grid of 200 by 100 and gives
 * each a cell through its slot; ArrangeChildren then sets the rectangles the tests compare. A row
 * without a fill weight is as high as its content asks, and a weighted one takes what is left.
 */
#include "widgets/library/layout/grid_layout_widget.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "reflection/containers/base_container.h"
#include "reflection/values/value_text.h"
#include "support/process/capture_log.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/library/library_ui.h"

namespace tsr {
namespace {

// Follows the child's slot without a check, so the child must already be in a grid.
GridWidgetSlot& SlotOf(Widget* child) {
  return *ItemCast<GridWidgetSlot>(child->GetSlot());
}

struct GridFixture {
  GridFixture() { grid->SetScreenRect({0.0f, 0.0f, 200.0f, 100.0f}); }
  // Row and column are set on the slot that adding the leaf creates; they show in its rectangle
  // after the next ArrangeChildren.
  RefPtr<test::FixedLeaf> Add(float width, float height, int32_t row, int32_t column) {
    RefPtr<test::FixedLeaf> leaf = ui.Leaf(grid.Get(), width, height);
    SlotOf(leaf.Get()).SetRow(row);
    SlotOf(leaf.Get()).SetColumn(column);
    return leaf;
  }

  test::LibraryUi ui;
  RefPtr<GridLayoutWidget> grid = ui.Make<GridLayoutWidget>();
};

TEST(GridLayoutTest, AWeightedRowTakesWhatTheAutoRowsLeave) {
  GridFixture f;
  BaseClass* kind = f.ui.FindClass("GridLayoutWidgetClass");
  ASSERT_NE(kind, nullptr);
  RefPtr<BaseContainer> source = kind->CreateContainer(ResourceName());
  // Weight 0 leaves row 0 automatic and weight 2 makes row 1 a filling row.
  ParseArrayText(VariableType::kScalar,
                 source->GetWritableValue(GridLayoutWidgetClass::row_fill_index), "0, 2");
  f.grid->LoadFromSource(source.Get());
  ASSERT_EQ(f.grid->GetRowFill().Count(), 2u);
  RefPtr<test::FixedLeaf> top = f.Add(40.0f, 20.0f, 0, 0);
  RefPtr<test::FixedLeaf> rest = f.Add(30.0f, 10.0f, 1, 0);
  f.grid->ArrangeChildren();
  EXPECT_EQ(top->GetScreenRect(), (WidgetRect{0, 0, 40, 20}));
  // Row 1 gets 100 - 20 = 80, all that is left, as no other row has a weight. The column is as
  // wide as its widest leaf, so this leaf is stretched from 30 to 40.
  EXPECT_EQ(rest->GetScreenRect(), (WidgetRect{0, 20, 40, 80}));
  // Unlimited, a weighted row gets nothing: the desired size is the auto rows'.
  EXPECT_TRUE(test::SizeIs(f.grid->Measure({0.0f, 0.0f}, 0), 40.0f, 20.0f));
}

TEST(GridLayoutTest, UnusedRowsTakeNoSpaceAndSpansShareTheirSize) {
  GridFixture f;
  RefPtr<test::FixedLeaf> first = f.Add(40.0f, 20.0f, 0, 0);
  RefPtr<test::FixedLeaf> far = f.Add(40.0f, 20.0f, 5, 0);
  RefPtr<test::FixedLeaf> wide = f.Add(100.0f, 10.0f, 6, 0);
  SlotOf(wide.Get()).SetColumnSpan(2);
  f.grid->ArrangeChildren();
  EXPECT_EQ(far->GetScreenRect().y, 20.0f);  // rows 0 and 5 adjoin
  // The span asks 50 of each column: column 0 grows from 40, column 1 is 50 wide.
  EXPECT_EQ(wide->GetScreenRect(), (WidgetRect{0, 40, 100, 10}));
  EXPECT_EQ(first->GetScreenRect().width, 50.0f);
  // The width is two columns of 50, and the height is 20 + 20 + 10 for the three rows in use.
  EXPECT_TRUE(test::SizeIs(f.grid->Measure({0.0f, 0.0f}, 0), 100.0f, 50.0f));
}

TEST(GridLayoutTest, CellsAtTheLargestIndexDoNotWrap) {
  GridFixture f;
  // Adding a span to this index would pass the range of int, so the end of the cell cannot be a
  // plain sum.
  RefPtr<test::FixedLeaf> last = f.Add(40.0f, 20.0f, INT_MAX, INT_MAX);
  SlotOf(last.Get()).SetRowSpan(3);
  SlotOf(last.Get()).SetColumnSpan(2);
  f.grid->ArrangeChildren();
  // The one column and row that exist get 40 / 2 and 20 / 3.
  EXPECT_EQ(last->GetScreenRect(), (WidgetRect{0, 0, 20, 20.0f / 3.0f}));
}

TEST(GridLayoutTest, FillWeightAccessorsAndSpanSetters) {
  GridFixture f;
  f.grid->SetRowFillWeight(5, 1.0f);
  f.grid->SetRowFillWeight(-1, 3.0f);
  // Setting index 5 on an empty list extends it to six entries, the new ones before it being 0.
  // The negative index writes nothing, and reading below 0 or past the end gives 0.
  const std::vector<float> expected = {0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::vector<float>(f.grid->GetRowFill().begin(), f.grid->GetRowFill().end()), expected);
  EXPECT_EQ(f.grid->GetRowFillWeight(5), 1.0f);
  EXPECT_EQ(f.grid->GetRowFillWeight(6), 0.0f);
  EXPECT_EQ(f.grid->GetColumnFillWeight(-2), 0.0f);

  GridWidgetSlot slot;
  // A span of 0 would cover no cell, so the setter stores 1 and logs that it did; the log is
  // captured around this one call.
  const std::string log = test::CaptureLog([&] { slot.SetColumnSpan(0); });
  EXPECT_EQ(slot.GetColumnSpan(), 1);
  EXPECT_NE(log.find("GridWidgetSlot cannot set ColumnSpan less or equal to 0, setting to 1 "
                     "instead"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("(W)"), std::string::npos) << log;
}

}  // namespace
}  // namespace tsr
