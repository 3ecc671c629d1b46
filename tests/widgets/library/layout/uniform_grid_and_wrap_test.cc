/*
 * Checks two layouts that derive their structure from the children: a grid sized by the largest
 * row and column index in its slots, and a line layout that wraps when a child no longer fits.
 * Both are measured and arranged directly.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "widgets/library/layout/uniform_grid_layout_widget.h"
#include "widgets/library/layout/wrap_layout_widget.h"
#include "widgets/library/library_ui.h"

namespace tsr {
namespace {

TEST(UniformGridLayoutTest, CellsAreEqualAndCountedFromTheLargestIndices) {
  test::LibraryUi ui;
  RefPtr<UniformGridLayoutWidget> grid = ui.Make<UniformGridLayoutWidget>();
  grid->SetScreenRect({0.0f, 0.0f, 300.0f, 300.0f});
  RefPtr<test::FixedLeaf> child = ui.Leaf(grid.Get(), 40.0f, 20.0f);
  auto* slot = ItemCast<UniformGridWidgetSlot>(child->GetSlot());
  ASSERT_NE(slot, nullptr);
  EXPECT_FALSE(slot->IsA(WidgetSlot::kClassHash));
  EXPECT_EQ(slot->GetDepth(), 2u);
  slot->SetRow(2);
  slot->SetColumn(1);
  grid->ArrangeChildren();
  // Row 2 and column 1 make 3 rows and 2 columns, so a cell is 150 x 100. The child fills its cell
  // whatever its own size.
  EXPECT_EQ(child->GetScreenRect(), (WidgetRect{150, 200, 150, 100}));
  grid->SetCellPadding({1.0f, 2.0f, 3.0f, 4.0f});
  // Padding belongs to each cell: (40 + 1 + 3) * 2 = 88 and (20 + 2 + 4) * 3 = 78.
  EXPECT_TRUE(test::SizeIs(grid->Measure({0.0f, 0.0f}, 0), 88.0f, 78.0f));
}

TEST(UniformGridLayoutTest, TheLargestIndexCountsItsCellWithoutWrapping) {
  test::LibraryUi ui;
  RefPtr<UniformGridLayoutWidget> grid = ui.Make<UniformGridLayoutWidget>();
  grid->SetScreenRect({0.0f, 0.0f, 300.0f, 300.0f});
  RefPtr<test::FixedLeaf> child = ui.Leaf(grid.Get(), 1.0f, 1.0f);
  ItemCast<UniformGridWidgetSlot>(child->GetSlot())->SetRow(INT_MAX);
  // 2^31 rows of one unit: a positive height, and the child in the last row at the bottom.
  EXPECT_FLOAT_EQ(grid->Measure({0.0f, 0.0f}, 0).y, 2147483648.0f);
  grid->ArrangeChildren();
  const WidgetRect rect = child->GetScreenRect();
  EXPECT_GT(rect.height, 0.0f);
  // The row's offset and its tiny height are rounded as floats, so the bottom edge is compared
  // with a tolerance.
  EXPECT_NEAR(rect.y + rect.height, 300.0f, 1e-3f);
}

TEST(WrapLayoutTest, AChildThatExactlyFillsTheLineStaysOnIt) {
  test::LibraryUi ui;
  RefPtr<WrapLayoutWidget> wrap = ui.Make<WrapLayoutWidget>();
  wrap->SetScreenRect({0.0f, 0.0f, 100.0f, 100.0f});
  RefPtr<test::FixedLeaf> first = ui.Leaf(wrap.Get(), 60.0f, 10.0f);
  RefPtr<test::FixedLeaf> exact = ui.Leaf(wrap.Get(), 40.0f, 20.0f);
  RefPtr<test::FixedLeaf> next = ui.Leaf(wrap.Get(), 1.0f, 5.0f);
  wrap->ArrangeChildren();
  EXPECT_EQ(exact->GetScreenRect(), (WidgetRect{60, 0, 40, 20}));
  // The next line starts below the tallest child of the first, at 20 and not 10.
  EXPECT_EQ(next->GetScreenRect(), (WidgetRect{0, 20, 1, 5}));
  // Unlimited, the widest cell is the line; limited, never wider than the limit.
  EXPECT_TRUE(test::SizeIs(wrap->Measure({0.0f, 0.0f}, 0), 60.0f, 30.0f));
  // The 60 wide child gets a line of its own although it exceeds 50; 40 + 1 share the second, so
  // the height is 10 + 20.
  EXPECT_TRUE(test::SizeIs(wrap->Measure({50.0f, 0.0f}, 1), 50.0f, 30.0f));
}

}  // namespace
}  // namespace tsr
