// The widget-cell list boxes driven through the host's mouse input: clicks, and cells dragged to
// other rows.

#include <gtest/gtest.h>

#include <vector>

#include "host/ui_host.h"
#include "widgets/library/lists/generic_listbox_widget.h"
#include "widgets/library/lists/listbox_test_support.h"
#include "widgets/library/lists/universal_listbox_widget.h"

namespace tsr {
namespace {

using test::Selection;

// At DPI scale 1: a 100 x 100 list box at the top left whose frame parts are 10 pixels wide and
// 0 high: its column spans x 10 to 90 over the whole height.
template <class Kind>
class CellListHost {
 public:
  CellListHost() : ui(1920, 1080) {
    list = test::MakeList<Kind>(ui.GetManager(), &ui.GetWorkspace(), 100.0f, 100.0f);
    list->SetStyle(test::UniformStyle(3, 31, 10.0f, 0.0f).Get());
    list->AddHandler(&events);
  }
  ~CellListHost() { list->RemoveHandler(&events); }

  test::FixedLeaf* AddLeaf(int32_t column, float height) {
    leaves.emplace_back(new test::FixedLeaf(80.0f, height));
    leaves.back()->SetVisible(true);
    list->AddCell(column, leaves.back().Get());
    return leaves.back().Get();
  }
  void Click(int x, int y) {
    ui.OnMouseMove(x, y);
    ui.OnMouseButton(platform::kUiMouseLeft, true, x, y);
    ui.OnMouseButton(platform::kUiMouseLeft, false, x, y);
  }

  UiHost ui;
  RefPtr<Kind> list;
  test::ListEvents events;
  std::vector<RefPtr<test::FixedLeaf>> leaves;
};

// Rows take their height from the first column's first cell: cells of no height, or an empty
// first column beside a filled one, give rows of no height, which show nothing and take no click.
TEST(UiHostGenericListboxTest, RowsOfNoHeightShowNothingAndTakeNoClick) {
  struct Case {
    const char* name;
    int32_t cell_column;
    float cell_height;
  };
  for (const Case& c :
       {Case{"cells of no height", 0, 0.0f}, Case{"empty first column", 1, 20.0f}}) {
    SCOPED_TRACE(c.name);
    CellListHost<GenericListboxWidget> host;
    std::vector<ListboxColumn> columns(2);
    for (ListboxColumn& column : columns) column.width = 0.5f;
    host.list->SetColumns(std::move(columns));
    host.list->SetColumnCount(2);  // a content per column
    host.AddLeaf(c.cell_column, c.cell_height);
    host.AddLeaf(c.cell_column, c.cell_height);
    host.ui.OnFrame();
    EXPECT_EQ(host.list->GetRowCount(), 2u);
    EXPECT_EQ(host.list->GetRowHeight(), 0.0f);
    EXPECT_EQ(host.list->FullVisibleRows(), 0);
    host.Click(30, 10);  // column 0
    host.Click(70, 10);  // column 1
    EXPECT_EQ(host.list->GetSelectedRow(), -1);
    EXPECT_TRUE(host.events.selections.empty());
    host.list->ClearItems();
    EXPECT_TRUE(host.events.selections.empty()) << "clearing raises nothing";
  }
}

TEST(UiHostGenericListboxTest, ACellDraggedIntoTheNextRowTakesItPastAFifth) {
  CellListHost<GenericListboxWidget> host;
  test::FixedLeaf* first = host.AddLeaf(0, 20.0f);
  test::FixedLeaf* second = host.AddLeaf(0, 20.0f);
  host.AddLeaf(0, 20.0f);
  host.list->SetReorderEnabled(true);
  host.ui.OnFrame();
  ASSERT_FLOAT_EQ(host.list->GetRowHeight(), 20.0f);
  ASSERT_FLOAT_EQ(second->GetScreenRect().y, 20.0f);

  host.ui.OnMouseMove(50, 10);
  host.ui.OnMouseButton(platform::kUiMouseLeft, true, 50, 10);
  EXPECT_EQ(host.list->GetSelectedRow(), 0);
  host.ui.OnMouseMove(50, 33);  // a little into row 1: the cell only follows
  EXPECT_EQ(host.list->GetCell(0, 0)->widget.Get(), first);
  EXPECT_FLOAT_EQ(host.list->GetCell(0, 0)->slide_offset, 23.0f);
  EXPECT_FALSE(first->IsEnabled()) << "a dragged cell takes no input";
  host.ui.OnMouseMove(50, 36);  // three tenths in: the rows swap
  EXPECT_EQ(host.list->GetCell(1, 0)->widget.Get(), first);
  EXPECT_EQ(host.list->GetCell(0, 0)->widget.Get(), second);
  EXPECT_FLOAT_EQ(host.list->GetCell(0, 0)->slide_offset, 20.0f);
  EXPECT_EQ(host.events.selections.back(), (Selection{1, 0, 0, 0}));
  host.ui.OnMouseButton(platform::kUiMouseLeft, false, 50, 36);
  EXPECT_EQ(host.list->GetDraggedCell(), nullptr);
  EXPECT_TRUE(first->IsEnabled());
  host.ui.OnFrame();
}

TEST(UiHostGenericListboxTest, SelectionStatesSkipRowsOutsideTheList) {
  CellListHost<GenericListboxWidget> host;
  host.AddLeaf(0, 20.0f);
  host.ui.OnFrame();
  host.list->SelectCell(0, 0);
  EXPECT_EQ(host.list->GetCell(0, 0)->selection_state, ListboxCell::kSelected);
  host.list->SelectCell(999, 0);
  host.list->SelectCell(0, 5);
  EXPECT_EQ(host.list->GetCell(0, 0)->selection_state, ListboxCell::kNotSelected);
  host.list->EnsureVisible(-1);
  EXPECT_EQ(host.list->GetFirstRow(), 0);
}

TEST(UiHostUniversalListboxTest, CellsStackByTheirHeightsAndAClickFindsTheirRow) {
  CellListHost<UniversalListboxWidget> host;
  for (float height : {30.0f, 50.0f, 20.0f, 60.0f}) host.AddLeaf(0, height);
  host.ui.OnFrame();
  EXPECT_FLOAT_EQ(host.list->GetContentHeight(), 160.0f);
  EXPECT_FLOAT_EQ(host.list->GetThumbSize(), 100.0f / 160.0f);
  host.Click(50, 40);
  EXPECT_EQ(host.list->GetSelectedRow(), 1);
  host.Click(50, 85);
  EXPECT_EQ(host.list->GetSelectedRow(), 2);
  // The last cell shows whole once it is made visible: the view ends at its bottom.
  host.list->EnsureVisible(3);
  EXPECT_FLOAT_EQ(host.list->GetScrollOffset(), 60.0f);
  host.ui.OnFrame();
  EXPECT_FLOAT_EQ(host.leaves[3]->GetScreenRect().y, 40.0f);
  EXPECT_FALSE(host.leaves[0]->IsVisible());
}

TEST(UniversalRowAtYTest, TheRowIsTheLastWhoseTopIsAtOrAboveThePoint) {
  test::LibraryUi ui;
  ListboxColumnContent content;
  std::vector<RefPtr<test::FixedLeaf>> leaves;
  for (float height : {30.0f, 50.0f, 20.0f}) {
    leaves.emplace_back(new test::FixedLeaf(10.0f, height));
    leaves.back()->SetScreenRect({0.0f, 0.0f, 10.0f, height});
    content.entries.push_back(std::make_unique<ListboxCell>(leaves.back().Get()));
  }
  content.Restack();
  EXPECT_FLOAT_EQ(content.content_height, 100.0f);
  const std::pair<float, int32_t> cases[] = {{0.0f, 0},  {29.0f, 0},  {30.0f, 1},   {79.5f, 1},
                                             {80.0f, 2}, {100.0f, 2}, {100.5f, -1}, {-1.0f, -1}};
  for (const auto& [y, row] : cases) {
    EXPECT_EQ(UniversalListboxWidget::RowAtY(content, y), row) << y;
  }
  EXPECT_EQ(UniversalListboxWidget::RowAtY(ListboxColumnContent(), 0.0f), -1);
}

}  // namespace
}  // namespace tsr
