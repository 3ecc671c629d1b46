#pragma once
// EditBoxBase: what the single-line and the multi-line edit boxes are alike over their widget
// level. Both are the input manager's keyboard listener while focused and give it back when they
// lose the focus or go; both keep a caret, an anchor and the on-screen keyboard's texts, select
// the whole text on a double click, drag the caret while the left button is held, and answer a
// controller's SELECT (write) and BACK (stop writing). What differs (the text's storage, how a
// point becomes a caret, what finishing an edit does) each box gives through the hooks below.
//
//   class EditBoxWidget : public EditBoxBase<UIWidget> { ... };

#include <cstdint>

#include "config/support/config_variable_table.h"
#include "platform/input_manager.h"
#include "widgets/events/widget_event.h"
#include "widgets/text/edit/virtual_keyboard_texts.h"

namespace tsr {

class BaseContainer;

template <class WidgetBase>
class EditBoxBase : public WidgetBase, public KeyboardListener {
 public:
  // The filled colour of the selection.
  static constexpr uint32_t kSelectionColour = 0x557FA5E3;

  ~EditBoxBase() override;

  // The box's own handlers go, and so does its hold on the keyboard.
  void RemoveAllHandlers() override;
  bool IsFocusableByDefault() const override { return true; }

  void SetVirtualKeyboardTitle(const char* text) { keyboard_.SetTitle(text); }
  void SetVirtualKeyboardDesc(const char* text) { keyboard_.SetDescription(text); }
  uint32_t GetCaret() const { return caret_; }
  uint32_t GetAnchor() const { return anchor_; }

  // Write mode on and the caret at the end.
  virtual void ActivateWriteMode() = 0;
  // Raises WidgetEventChange (and does what the box does first); the dispatch's answer.
  virtual bool FinishEdit(uint8_t finished) = 0;

  // Leaves write mode and finishes the edit (finished 1).
  bool OnInputFinished() override;
  // Selects the whole text.
  bool OnDoubleClick(WidgetEventMouseDoubleClick& event) override;
  bool OnFocusLost(WidgetEventFocusLost& event) override;
  // Moves the caret under the pointer while a press on the box selects.
  bool OnMouseMove(WidgetEventMouseMove& event) override;
  bool OnMouseButtonUp(WidgetEventMouseButtonUp& event) override;
  // SELECT starts writing, BACK stops; a focus move away stops writing too.
  bool OnController(WidgetEventController& event) override;

 protected:
  // The text's length in UTF-16 units.
  virtual uint32_t InputLength() const = 0;
  virtual void LeaveWriteMode() = 0;
  // The caret position under a point (pixels).
  virtual uint32_t CaretUnder(float x, float y) = 0;

  // Tells the manager the text input changed (for the host's text input area).
  void NotifyTextInput() const;
  // The on-screen keyboard's title and description from the source's properties.
  void LoadKeyboardTexts(BaseContainer* source, uint32_t title_index, uint32_t desc_index);

  VirtualKeyboardTexts keyboard_;
  uint32_t caret_ = 0;
  uint32_t anchor_ = 0;
  bool mouse_selecting_ = false;
};

// The on-screen keyboard's title and description rows of an edit box's class.
ConfigVariable VirtualKeyboardTitleRow(uint32_t* index);
ConfigVariable VirtualKeyboardDescRow(uint32_t* index);

}  // namespace tsr
