#pragma once
// TextListboxWidget: the list box whose cells are texts. Each row holds one cell slot per column
// as the column count was when the row was made; a cell has a translated text, a colour and an
// optional script object as item data. Scripts fill it (possibly from another thread) while the
// user-interface thread draws and handles input: every reader and writer of the rows takes the
// list box's lock.
//
//   int32_t row = list->AddItem("Alice", nullptr, 0, -1);   // appended: its index
//   list->SetItem(row, "42", nullptr, 1);

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/instances/instance.h"
#include "system/threads/critical_section.h"
#include "widgets/library/lists/base_listbox_widget.h"
#include "widgets/library/lists/base_listbox_widget_class.h"

namespace tsr {

class TextListboxWidget : public SimpleListboxWidget {
  TSR_TYPED_ITEM(TextListboxWidget, SimpleListboxWidget);

 public:
  // Scripts fill lists of many thousands of rows; past this the list stops growing.
  static constexpr uint32_t kMaxRows = 1u << 20;
  // Rows shorter than this height still divide it by the lines.
  static constexpr float kMinRowsHeight = 16.0f;

  struct Cell {
    RefPtr<ManagedInstance> data;
    UnicodeString text;
    uint32_t colour = 0xFFFFFFFF;
  };

  // Appends (row −1 or past the end) or inserts a row with the cell at `column`. The result is
  // the new row's index for an append, the row count for an insert; −1 when the column is not
  // one of the list's or the list is full.
  int32_t AddItem(const char* text, Instance* data, int32_t column, int32_t row);
  // Sets or makes the cell's text and item data; nothing outside the list.
  void SetItem(int32_t row, const char* text, Instance* data, int32_t column);
  void SetItemColor(int32_t row, int32_t column, uint32_t colour);
  // Null, or the empty text, for an empty cell or one outside the list.
  Instance* GetItemData(int32_t row, int32_t column);
  std::string GetItemText(int32_t row, int32_t column);
  UnicodeString GetItemTextWide(int32_t row, int32_t column);
  uint32_t GetItemColor(int32_t row, int32_t column);

  bool IsEmpty() override;
  uint32_t GetRowCount() override;
  float GetRowHeight() override;
  void ClearItems() override;
  void RemoveRow(int32_t row) override;
  void OnCellClick(int32_t column, float local_x, float local_y) override;

  void LoadFromSource(BaseContainer* source) override;
  void Draw(WidgetDrawContext* context) override;
  bool OnEvent(WidgetEvent& event) override;
  bool OnMouseWheel(WidgetEventMouseWheel& event) override;

 private:
  using Row = std::vector<std::unique_ptr<Cell>>;
  // The cell at (row, column) when both are inside the list and the row's own cells; the lock
  // is held by the caller.
  Cell* CellAt(int32_t row, int32_t column);
  void DrawCells(WidgetDrawContext& context);

  CriticalSection lock_;
  std::vector<Row> rows_;
};

class TextListboxWidgetClass : public WidgetClassOf<TextListboxWidget, SimpleListboxWidgetClass> {
  TSR_TYPED_ITEM(TextListboxWidgetClass, SimpleListboxWidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  const char* GetCategory() const override { return "Basic"; }
};

}  // namespace tsr
