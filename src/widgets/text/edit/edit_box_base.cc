/*
 * Runs the mouse, focus and controller behaviour that the edit boxes share and calls the derived
 * box's hooks for the text length, the hit test and the end of write mode. The selection is the
 * range between anchor_ and caret_, in either order, so a drag moves the caret and leaves the
 * anchor. OnMouseMove follows the pointer while mouse_selecting_ is set; a release or a double
 * click clears it. The keyboard is given back on focus loss, on handler removal and on
 * destruction.
 */
#include "widgets/text/edit/edit_box_base.h"

#include "platform/input.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_type.h"
#include "system/core/ref_count.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/edit/edit_text.h"
#include "widgets/text/text_widget.h"
#include "widgets/ui/ui_widget.h"

namespace tsr {

template <class WidgetBase>
EditBoxBase<WidgetBase>::~EditBoxBase() {
  // The input manager must not be left with a listener pointer to a destroyed box.
  ReleaseKeyboardListener(this);
}

template <class WidgetBase>
void EditBoxBase<WidgetBase>::RemoveAllHandlers() {
  WidgetBase::RemoveAllHandlers();
  ReleaseKeyboardListener(this);
}

template <class WidgetBase>
bool EditBoxBase<WidgetBase>::OnInputFinished() {
  // A change handler run by FinishEdit may drop the last other reference, so this one keeps the
  // box alive until the return. Write mode ends first, and the handler finds the box no longer
  // writing.
  RefPtr<Widget> hold(this);
  LeaveWriteMode();
  FinishEdit(1);
  return true;
}

template <class WidgetBase>
bool EditBoxBase<WidgetBase>::OnDoubleClick(WidgetEventMouseDoubleClick&) {
  // The host reports double clicks of the left button only as such.
  if (InputLength() == 0) return false;
  anchor_ = 0;
  // The drag begun by the press ends here; otherwise the next mouse move could pull the caret off
  // the end and shrink the selection.
  mouse_selecting_ = false;
  caret_ = InputLength();
  NotifyTextInput();
  return true;
}

template <class WidgetBase>
bool EditBoxBase<WidgetBase>::OnFocusLost(WidgetEventFocusLost& event) {
  if (event.widget != this) return false;
  LeaveWriteMode();
  ReleaseKeyboardListener(this);
  return false;
}

template <class WidgetBase>
bool EditBoxBase<WidgetBase>::OnMouseMove(WidgetEventMouseMove& event) {
  WidgetManager* manager = GetWidgetManager();
  // The flag alone is not enough: the manager must still have this box as the widget pressed with
  // button 0, so a flag left over from an earlier press moves nothing.
  if (!mouse_selecting_ || manager == nullptr || manager->GetPressedWidget(0) != this) {
    return false;
  }
  caret_ = CaretUnder(static_cast<float>(event.x), static_cast<float>(event.y));
  manager->NotifyTextInput();
  return true;
}

template <class WidgetBase>
bool EditBoxBase<WidgetBase>::OnMouseButtonUp(WidgetEventMouseButtonUp& event) {
  if (event.button != 0 || InputLength() == 0 || !mouse_selecting_) return false;
  mouse_selecting_ = false;
  return true;
}

template <class WidgetBase>
bool EditBoxBase<WidgetBase>::OnController(WidgetEventController& event) {
  if (!this->IsEnabledInHierarchy()) return false;
  if (event.control == ControlID::SELECT && event.state == 1) {
    ActivateWriteMode();
    return true;
  }
  if (event.control == ControlID::BACK && event.state == 1) {
    LeaveWriteMode();
    return true;
  }
  // A true answer from the base class is taken as a focus move and ends write mode; a false one
  // leaves writing as it was.
  const bool moved = WidgetBase::OnController(event);
  if (moved) LeaveWriteMode();
  return moved;
}

template <class WidgetBase>
void EditBoxBase<WidgetBase>::NotifyTextInput() const {
  if (WidgetManager* manager = GetWidgetManager()) manager->NotifyTextInput();
}

template <class WidgetBase>
void EditBoxBase<WidgetBase>::LoadKeyboardTexts(BaseContainer* source, uint32_t title_index,
                                                uint32_t desc_index) {
  keyboard_.SetTitle(source->GetValue<VariableType::kString>(title_index));
  keyboard_.SetDescription(source->GetValue<VariableType::kString>(desc_index));
}

// The member definitions live in this source file, so a box over another base class needs its own
// instantiation here to link.
template class EditBoxBase<UIWidget>;
template class EditBoxBase<TextWidget>;

namespace {

ConfigVariable KeyboardTextRow(const char* name, const char* description, uint32_t* index) {
  return {.type = VariableType::kString,
          .name = name,
          .default_text = "",
          .editor_kind = "localeeditbox",
          .description = description,
          .category = "Appearance",
          .index = index};
}

}  // namespace

ConfigVariable VirtualKeyboardTitleRow(uint32_t* index) {
  return KeyboardTextRow("Virtual Keyboard Title",
                         "Text used as title for virtual keyboard (on consoles)", index);
}

ConfigVariable VirtualKeyboardDescRow(uint32_t* index) {
  return KeyboardTextRow("Virtual Keyboard Desc",
                         "Text used as description for virtual keyboard (on consoles)", index);
}

}  // namespace tsr
