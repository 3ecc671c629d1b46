/*
 * Checks the text list box: parsing of its column text, the rows it holds, the selection that
 * follows them, and scrolling to a row. The fixture attaches a recording handler, so tests can
 * compare the events raised as well as the final state. One test runs on two threads, because rows
 * may be added while another thread reads them.
 */
#include "widgets/library/lists/text_listbox_widget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "widgets/library/lists/listbox_test_support.h"

namespace tsr {
namespace {

using test::Selection;

class TextListboxTest : public testing::Test {
 protected:
  void SetUp() override {
    list_ = test::MakeTextList(ui_.manager, ui_.workspace, 100.0f, 100.0f);
    ASSERT_TRUE(list_);
    list_->AddHandler(&events_);
  }
  // events_ is declared after list_ and so destroyed before it; the handler has to come off first.
  void TearDown() override { list_->RemoveHandler(&events_); }

  test::LibraryUi ui_;
  RefPtr<TextListboxWidget> list_;
  test::ListEvents events_;
};

TEST(ListboxColumnsTest, TitlesAndPercentagesBecomeColumns) {
  test::LibraryUi ui;
  struct Case {
    const char* text;
    std::vector<std::u16string> titles;
    std::vector<float> widths;
  };
  // Widths are percentages. A last title without a separator takes what is left, 1 - 0.3 - 0.2 =
  // 0.5, or 0 when the others already exceed the whole. A separator with no number after it means
  // 0, as do negative and unreadable widths.
  const Case cases[] = {
      {"Name;30;Score;20;Rank", {u"Name", u"Score", u"Rank"}, {0.3f, 0.2f, 0.5f}},
      {"A;70;B;70;C", {u"A", u"B", u"C"}, {0.7f, 0.7f, 0.0f}},
      {"", {u"column"}, {1.0f}},
      {"A;50", {u"A"}, {0.5f}},
      {"A;", {u"A"}, {0.0f}},
      {"A;-5;B;wide;C", {u"A", u"B", u"C"}, {0.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    const std::vector<ListboxColumn> columns = ParseListboxColumns(c.text, *ui.workspace);
    ASSERT_EQ(columns.size(), c.titles.size()) << c.text;
    for (size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(std::u16string(columns[i].title.sv()), c.titles[i]) << c.text;
      EXPECT_NEAR(columns[i].width, c.widths[i], 1e-6f) << c.text << " column " << i;
    }
  }
  // A text of thousands of titles keeps the first ones.
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "t;1;";
  EXPECT_EQ(ParseListboxColumns(many, *ui.workspace).size(), kMaxListboxColumns);
}

TEST_F(TextListboxTest, AddingSelectingInsertingAndClearingRaiseTheSelections) {
  EXPECT_EQ(list_->AddItem("a", nullptr, 0, -1), 0);
  EXPECT_EQ(list_->AddItem("b", nullptr, 0, -1), 1);
  EXPECT_EQ(list_->AddItem("c", nullptr, 0, -1), 2);
  list_->SelectRow(1);
  list_->SelectRow(1);  // raised again, though already selected
  // The row goes in at 0, yet the result is 4, the row count afterwards; appending returns the new
  // row's index. The selected row 1 becomes 2, which raises an event.
  EXPECT_EQ(list_->AddItem("z", nullptr, 0, 0), 4);
  list_->ClearItems();
  // Clearing reports -1 for the old row and column too, although row 2 was selected.
  EXPECT_EQ(events_.selections,
            (std::vector<Selection>{{1, 0, -1, -1}, {1, 0, 1, 0}, {2, 0, 1, 0}, {-1, -1, -1, -1}}));
  EXPECT_TRUE(list_->IsEmpty());
  // Inserting while nothing is selected selects nothing.
  list_->AddItem("a", nullptr, 0, -1);
  list_->AddItem("b", nullptr, 0, 0);
  EXPECT_EQ(list_->GetSelectedRow(), -1);
  EXPECT_EQ(list_->GetItemText(0, 0), "b");
}

TEST_F(TextListboxTest, RemovingRowsMovesOrClearsTheSelection) {
  for (const char* text : {"a", "b", "c", "d"}) list_->AddItem(text, nullptr, 0, -1);
  list_->SelectRow(2);
  list_->RemoveRow(3);  // below: stays
  list_->RemoveRow(0);  // above: follows
  EXPECT_EQ(list_->GetSelectedRow(), 1);
  EXPECT_EQ(list_->GetItemText(1, 0), "c");
  list_->RemoveRow(1);
  list_->RemoveRow(7);  // outside: nothing
  // Unlike clearing the list, removing the selected row reports where the selection was.
  EXPECT_EQ(events_.selections.back(), (Selection{-1, -1, 1, 0}));
  EXPECT_EQ(list_->GetRowCount(), 1u);
}

TEST_F(TextListboxTest, RowsAndColumnsOutsideTheListDoNothing) {
  list_->SetColumnCount(1);
  list_->AddItem("one", nullptr, 0, -1);  // a row of one cell
  // Existing rows keep their cells: column 2 is now valid for the list but not for row 0.
  list_->SetColumnCount(3);
  list_->SetItem(0, "past the row's cells", nullptr, 2);
  list_->SetItem(0, "negative", nullptr, -1);
  list_->SetItem(5, "past the rows", nullptr, 0);
  list_->SetItemColor(0, 2, 0xFF00FF00);
  EXPECT_EQ(list_->GetItemText(0, 2), "");
  EXPECT_EQ(list_->GetItemText(0, -1), "");
  EXPECT_EQ(list_->GetItemText(-1, 0), "");
  EXPECT_EQ(list_->GetItemData(0, 2), nullptr);
  EXPECT_EQ(list_->GetItemText(0, 0), "one");
  // Columns run from 0 to 2, so 3 is refused with -1 and no row is added.
  EXPECT_EQ(list_->AddItem("x", nullptr, 3, -1), -1);
  EXPECT_EQ(list_->GetRowCount(), 1u);

  list_->SelectRow(999);
  list_->SelectRow(-1);
  EXPECT_TRUE(events_.selections.empty());
  list_->EnsureVisible(-1);
  list_->EnsureVisible(1);
  EXPECT_EQ(list_->GetFirstRow(), 0);
}

TEST(TextListboxSizeTest, RowHeightCountsSmallListsAsSixteenAndEnsureVisibleBeforeADraw) {
  test::LibraryUi ui;
  RefPtr<TextListboxWidget> list = test::MakeTextList(ui.manager, ui.workspace, 100.0f, 10.0f);
  ASSERT_TRUE(list);
  // A fifth of 16, where the real height of 10 would give 2.
  EXPECT_FLOAT_EQ(list->GetRowHeight(), 3.2f);
  for (int i = 0; i < 10; ++i) list->AddItem("row", nullptr, 0, -1);
  // Nothing counts as visible before the first draw.
  list->EnsureVisible(4);
  // With 0 visible rows, making row 4 the last visible one gives 4 - 0 + 1 = 5 as the first.
  EXPECT_EQ(list->GetFirstRow(), 5);
  list->EnsureVisible(2);
  // A row above the first visible one becomes the first itself.
  EXPECT_EQ(list->GetFirstRow(), 2);
}

// A script thread fills the list while the interface thread reads it.
TEST_F(TextListboxTest, ReadersAndAFillingThreadShareTheLock) {
  constexpr int kRows = 4000;
  std::atomic<bool> done{false};
  std::thread filler([&] {
    // Alternates appending with inserting at the front, so existing rows shift under the reader.
    for (int i = 0; i < kRows; ++i) list_->AddItem("cell", nullptr, 0, i % 2 == 0 ? -1 : 0);
    done = true;
  });
  size_t reads = 0;
  while (!done) {
    const auto count = static_cast<int32_t>(list_->GetRowCount());
    if (count > 0) {
      // The count may be stale by now, but rows are only added, so count - 1 stays valid, and all
      // texts are equal. A failed EXPECT goes on to the join; an ASSERT would return with the
      // thread still running.
      EXPECT_EQ(list_->GetItemText(count - 1, 0), "cell");
      ++reads;
    }
  }
  filler.join();
  EXPECT_EQ(list_->GetRowCount(), static_cast<uint32_t>(kRows));
}

}  // namespace
}  // namespace tsr
