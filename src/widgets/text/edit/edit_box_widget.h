#pragma once
// EditBoxWidget: one line of editable text in a styled frame, with a caret, a selection,
// horizontal scrolling, an optional placeholder and an optional obfuscation character for
// passwords. While it has the focus it is the input manager's keyboard listener: keys, typed
// characters and pasted text edit it, each edit raising WidgetEventChange (finished 0; Enter
// and the end of on-screen input raise it with finished 1). A handler taking
// WidgetEventKeyPress cancels a typed character.
//
//   box->ActivateWriteMode();   // caret and anchor at the end
//   box->OnChar('a');           // through the input manager while focused

#include <cstdint>
#include <string>

#include "system/strings/unicode_string.h"
#include "widgets/text/edit/edit_box_base.h"
#include "widgets/ui/ui_widget.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

class EditBoxWidget : public EditBoxBase<UIWidget> {
  TSR_TYPED_ITEM(EditBoxWidget, UIWidget);

 public:
  enum State : int32_t { kNormal = 0, kFocus = 1, kDisabled = 2 };
  static constexpr const char* kStateNames[] = {"Normal", "Focus", "Disabled", nullptr};
  static constexpr const char* kPartNames[] = {"LeftTop",     "Top",    "RightTop",   "Right",
                                               "RightBottom", "Bottom", "LeftBottom", "Left",
                                               "Center",      nullptr};
  enum HorizontalAlign : int32_t { kAlignCenter = 0, kAlignLeft = 1, kAlignRight = 2 };
  enum VerticalAlign : int32_t { kAlignMiddle = 0, kAlignTop = 3, kAlignBottom = 4 };
  // The longest text the box holds, in UTF-16 units; longer texts and edits are cut.
  static constexpr uint32_t kMaxTextLength = 1 << 16;

  void LoadFromSource(BaseContainer* source) override;
  void RefreshText() override;
  WidgetRect GetClipRect() const override;
  WidgetRect GetChildClipRect() const override;
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void Draw(WidgetDrawContext* context) override;

  // ---- Text ----
  // Translates the text, restarts write mode when it is on, and puts the caret at the end.
  void SetText(const char* text);
  const std::u16string& GetInputText() const { return text_; }
  // The text, or the obfuscation character once per unit.
  std::u16string GetDisplayText() const;
  void SetPlaceholderText(const char* text);
  const UnicodeString& GetPlaceholderText() const { return placeholder_; }
  char GetObfuscationChar() const { return obfuscation_; }
  void SetObfuscationChar(char character) { obfuscation_ = character; }
  void SetFontSize(int32_t size) { font_size_ = size; }
  void SetLimitVisible(bool limit) { SetEditFlag(kLimitVisible, limit); }
  void SetUsePlaceholder(bool use) { SetEditFlag(kUsePlaceholder, use); }

  // ---- Write mode ----
  void EnterWriteMode();
  // EnterWriteMode, then caret and anchor at the end.
  void ActivateWriteMode() override;
  bool IsInWriteMode() const { return (edit_flags_ & kWriteMode) != 0; }
  float GetScroll() const { return scroll_; }
  // Removes the selected units; false when nothing is selected.
  bool DeleteSelection();
  // Raises WidgetEventChange.
  bool FinishEdit(uint8_t finished) override;
  // The unit index a click at pixel `x` puts the caret at.
  uint32_t CaretIndexAt(float x);

  // ---- KeyboardListener ----
  bool OnKeyDown(uint32_t key, uint32_t modifiers) override;
  bool OnChar(uint32_t character) override;
  bool OnTextInput(const std::u16string& text) override;
  bool OnClearText() override;
  // The selection; empty while an obfuscation character is set, so a password is never copied.
  std::u16string GetSelectedText() override;

  // ---- Handlers ----
  using UIWidget::OnKeyDown;
  bool OnFocus(WidgetEventFocus& event) override;
  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override;

 private:
  enum EditFlag : uint8_t {
    kLimitVisible = 1,
    kUsePlaceholder = 2,
    kWriteMode = 4,
  };
  void SetEditFlag(uint8_t flag, bool on) {
    edit_flags_ = on ? edit_flags_ | flag : edit_flags_ & ~flag;
  }
  // Write mode off and the caret and scrolling back at the start.
  void LeaveWriteMode() override;
  // Write mode on for a key that edits: nothing selected, the caret where it was.
  void StartWritingAtCaret(int32_t state);
  uint32_t InputLength() const override { return static_cast<uint32_t>(text_.size()); }
  uint32_t CaretUnder(float x, float) override { return CaretIndexAt(x); }
  // Width of the first `count` units of `text` at the drawn size.
  float WidthOf(const std::u16string& text, uint32_t count) const;
  float PixelSize() const;
  // The "Left" part width of the style in the state, the text border.
  float BorderOf(int32_t state) const;
  int32_t OwnState() const { return IsEnabled() ? kNormal : kDisabled; }
  void ScrollToCaret(int32_t state);
  void UpdateScroll(int32_t state, const std::u16string& shown, float text_width, float box_width);
  float TextStartX(float text_width, const WidgetRect& rect, float border) const;
  float TextStartY(float text_height, const WidgetRect& rect) const;
  void InsertAtCaret(std::u16string_view units);
  void DrawCaretAndSelection(WidgetDrawContext& context, const std::u16string& shown, float x0,
                             float y0, float px, uint32_t colour);
  void DrawPlaceholder(WidgetDrawContext& context, const WidgetRect& r, float border, float px,
                       const WidgetRect* clip);

  std::u16string text_;
  std::string placeholder_source_;
  UnicodeString placeholder_;
  uint32_t previous_caret_ = 0;
  float caret_x_ = 0.0f;
  float scroll_ = 0.0f;
  float removed_width_ = 0.0f;
  uint32_t placeholder_colour_ = 0;
  int32_t text_border_ = 0;
  char obfuscation_ = 0;
  int32_t horizontal_align_ = kAlignLeft;
  int32_t vertical_align_ = kAlignMiddle;
  int32_t font_size_ = 24;
  uint8_t edit_flags_ = 0;
};

class EditBoxWidgetClass : public WidgetClassOf<EditBoxWidget, UIWidgetClass> {
  TSR_TYPED_ITEM(EditBoxWidgetClass, UIWidgetClass);

 public:
  EditBoxWidgetClass(const char* name, BaseClass* parent);

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Basic"; }

  inline static uint32_t text_index = BaseClass::kNotFound;
  inline static uint32_t font_size_index = BaseClass::kNotFound;
  inline static uint32_t limit_visible_index = BaseClass::kNotFound;
  inline static uint32_t use_placeholder_index = BaseClass::kNotFound;
  inline static uint32_t placeholder_color_index = BaseClass::kNotFound;
  inline static uint32_t placeholder_text_index = BaseClass::kNotFound;
  inline static uint32_t obfuscation_index = BaseClass::kNotFound;
  inline static uint32_t horizontal_align_index = BaseClass::kNotFound;
  inline static uint32_t vertical_align_index = BaseClass::kNotFound;
  inline static uint32_t font_properties_index = BaseClass::kNotFound;
  inline static uint32_t keyboard_title_index = BaseClass::kNotFound;
  inline static uint32_t keyboard_desc_index = BaseClass::kNotFound;
  inline static uint32_t on_change_index = BaseClass::kNotFound;
};

}  // namespace tsr
