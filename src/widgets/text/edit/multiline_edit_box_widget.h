#pragma once
// MultilineEditBoxWidget: a text widget whose text is edited in place. Line feeds split the
// lines; the caret moves by units, words and lines; a selection is drawn across lines; an
// optional maximum length limits input. While it has the focus it is the input manager's
// keyboard listener: each edit raises WidgetEventChange (finished 0; Enter and the end of
// on-screen input raise it with finished 1), and a handler taking WidgetEventKeyPress cancels a
// typed character. Its text is shown as written, never translated.
//
//   box->SetText("first\nsecond");
//   box->ActivateWriteMode();   // the caret at the end
//   box->OnChar('\n');          // through the input manager while focused: a third line

#include <cstdint>
#include <string>

#include "widgets/text/edit/edit_box_base.h"
#include "widgets/text/edit/edit_text.h"
#include "widgets/text/text_widget.h"
#include "widgets/text/text_widget_class.h"

namespace tsr {

class MultilineEditBoxWidget : public EditBoxBase<TextWidget> {
  TSR_TYPED_ITEM(MultilineEditBoxWidget, TextWidget);

 public:
  // The longest text the box holds, in UTF-16 units; longer texts and edits are cut.
  static constexpr uint32_t kMaxTextLength = 1 << 20;

  // A caret position as line and column; past the last line `line` is the line count.
  struct LineColumn {
    uint32_t line;
    uint32_t column;
  };

  // The text widget's properties (the text not translated), then the box's own; the box takes
  // the focus.
  void LoadFromSource(BaseContainer* source) override;
  // Translates the on-screen keyboard's texts again; the text itself stays as written.
  void RefreshText() override;
  void Draw(WidgetDrawContext* context) override;

  // Both take the UTF-8 text as written. A different text replaces the current one, puts caret
  // and anchor at 0 and raises WidgetEventChange (finished 0). The result is the line count.
  int32_t SetTextFormat(const char* text, const char* const* parameters) override;
  int32_t SetText(const char* text) override;

  const VirtualKeyboardTexts& GetVirtualKeyboardTexts() const { return keyboard_; }
  // 0 is unlimited.
  void SetMaxLength(int32_t length) { max_length_ = length; }
  int32_t GetMaxLength() const { return max_length_; }

  // ---- Write mode ----
  // Opens the on-screen keyboard when write mode starts; caret and anchor stay.
  void EnterWriteMode();
  // EnterWriteMode, then the caret at the end (the anchor stays).
  void ActivateWriteMode() override;
  bool IsInWriteMode() const { return write_mode_; }

  // ---- Editing ----
  // Splits the text into lines at its line feeds, without wrapping.
  void BuildLines();
  // Rebuilds the lines, lays out again and raises WidgetEventChange; the dispatch's answer.
  bool FinishEdit(uint8_t finished) override;
  // Removes the selected units; false when nothing is selected.
  bool DeleteSelection();
  // Each line counts one separator unit after it.
  LineColumn CaretToLineColumn(uint32_t position) const;
  // The caret position a point (pixels) gives: before the unit under it, the end of the text
  // below the last line; 0 while nothing can be drawn.
  uint32_t CaretIndexAt(float x, float y) const;

  // ---- KeyboardListener ----
  bool OnKeyDown(uint32_t key, uint32_t modifiers) override;
  bool OnChar(uint32_t character) override;
  bool OnTextInput(const std::u16string& text) override;
  bool OnClearText() override;
  std::u16string GetSelectedText() override;

  // ---- Handlers ----
  using TextWidget::OnKeyDown;
  bool OnFocus(WidgetEventFocus& event) override;
  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override;

 private:
  struct Geometry;

  // How the lines lie in the rectangle; false when nothing can be drawn.
  bool GetGeometry(Geometry& out) const;
  // Width of the first `count` units of `line` at the geometry's scale.
  float WidthOf(const Geometry& geometry, const TextLine& line, uint32_t count) const;
  float LineX(const Geometry& geometry, const TextLine& line) const;
  // The caret moved by a key: kept inside the text, the anchor follows unless `extend`.
  bool PlaceCaret(int64_t position, bool extend);
  void InsertAtCaret(std::u16string_view units);
  uint32_t TextLength() const { return GetText().Length(); }
  // The room left under the maximum length (and the box's cap).
  uint32_t Room() const;
  uint32_t InputLength() const override { return TextLength(); }
  void LeaveWriteMode() override { write_mode_ = false; }
  uint32_t CaretUnder(float x, float y) override { return CaretIndexAt(x, y); }

  int32_t max_length_ = 0;
  bool write_mode_ = false;
};

class MultilineEditBoxWidgetClass : public WidgetClassOf<MultilineEditBoxWidget, TextWidgetClass> {
  TSR_TYPED_ITEM(MultilineEditBoxWidgetClass, TextWidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t keyboard_title_index = BaseClass::kNotFound;
  inline static uint32_t keyboard_desc_index = BaseClass::kNotFound;
  inline static uint32_t max_length_index = BaseClass::kNotFound;
};

}  // namespace tsr
