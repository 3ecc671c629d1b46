/*
 * Walks a widget tree from the top down and gives rows to the list boxes that have none yet.
 * FillSampleLists picks the filler by the widget's runtime kind: text lists go to FillTexts, while
 * both cell kinds reach FillCells through one shared pointer. Lists that already hold rows are
 * left as they are, but their children are still visited.
 */
#include "host/programs/sample_lists.h"

#include <cstdint>
#include <string>

#include "widgets/core/widget.h"
#include "widgets/library/lists/cell_listbox_widget.h"
#include "widgets/library/lists/generic_listbox_widget.h"
#include "widgets/library/lists/text_listbox_widget.h"
#include "widgets/library/lists/universal_listbox_widget.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/text_widget.h"

namespace tsr {
namespace {

constexpr const char* kNames[] = {"Alice", "Bruno", "Chidi", "Dana",  "Emil", "Fatima",
                                  "Goran", "Hana",  "Ines",  "Jonas", "Kofi", "Lena"};
constexpr int32_t kNameCount = static_cast<int32_t>(sizeof kNames / sizeof kNames[0]);
constexpr int32_t kCellRows = 8;
// A row shows selected, with the highlight of the list's style.
constexpr int32_t kSelectedRow = 1;
// Font sizes of the cells: the universal kind's rows take their cells' heights.
constexpr int32_t kCellFontSize = 18;
constexpr int32_t kVaryingFontSizes[] = {16, 26, 20, 32};

// A refused row ends the filling early, and then no row is selected. SetItem addresses rows by the
// loop counter, which relies on the list starting empty.
void FillTexts(TextListboxWidget& list) {
  const auto columns = static_cast<int32_t>(list.GetColumnCount());
  for (int32_t row = 0; row < kNameCount; ++row) {
    if (list.AddItem(kNames[row], nullptr, 0, -1) < 0) return;
    // Column 0 holds the name. Row 2 gets 100 - 14 = 86 in column 1, then 3 in column 2 and 4 in
    // column 3.
    for (int32_t column = 1; column < columns; ++column) {
      // A score, then ranks: numbers that differ from row to row.
      const int32_t value = column == 1 ? 100 - row * 7 : row + column - 1;
      list.SetItem(row, std::to_string(value).c_str(), nullptr, column);
    }
  }
  list.SelectRow(kSelectedRow);
}

void FillCells(WidgetManager& manager, CellListboxWidget& list, bool varying, WidgetFont* font) {
  const WidgetColor white{1.0f, 1.0f, 1.0f, 1.0f};
  for (int32_t row = 0; row < kCellRows; ++row) {
    RefPtr<TextWidget> cell =
        CreateTextWidget(manager, &list, nullptr, WidgetFlags::VISIBLE, &white, 0);
    if (!cell) return;
    cell->GetFontProperties().SetFont(font);
    constexpr int32_t kSizes = sizeof kVaryingFontSizes / sizeof kVaryingFontSizes[0];
    // The sizes repeat every four rows, so row 5 of a varying list takes index 1, size 26.
    cell->SetExactFontSize(varying ? kVaryingFontSizes[row % kSizes] : kCellFontSize);
    cell->SetText(("Cell " + std::to_string(row + 1)).c_str());
    // Stopping here also skips the reordering and the selection below.
    if (list.AddCell(0, cell.Get()) == nullptr) return;
  }
  list.SetReorderEnabled(true);
  list.SelectRow(kSelectedRow);
}

}  // namespace

void FillSampleLists(WidgetManager& manager, Widget* root, WidgetFont* font) {
  if (root == nullptr) return;
  auto* universal = ItemCast<UniversalListboxWidget>(root);
  // Stays null for other kinds, so the generic cast is tried next.
  CellListboxWidget* cells = universal;
  if (cells == nullptr) cells = ItemCast<GenericListboxWidget>(root);
  if (auto* texts = ItemCast<TextListboxWidget>(root); texts != nullptr && texts->IsEmpty()) {
    FillTexts(*texts);
  } else if (cells != nullptr && cells->IsEmpty()) {
    FillCells(manager, *cells, universal != nullptr, font);
    return;  // its children are the cells just made
  }
  for (Widget* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
    FillSampleLists(manager, child, font);
  }
}

}  // namespace tsr
