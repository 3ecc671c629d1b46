#pragma once
// The RegisterVariables of a control's class (check boxes, sliders, combo boxes, edit boxes,
// buttons, lists ...): the class level's properties, then the control's own rows. Controls take
// the cursor, so a control's own descriptor declares "Ignore Cursor" off by default; a
// descriptor of the same class takes everything over from its parent instead.
//
//   if (!RegisterControlVariables(*this, registry, parent, kRows, &FindObjectClass)) return;
//   ChangeInheritedDefault(*this, FindVariable("Clipping"), "1");  // what only this kind adds

#include <cstddef>
#include <type_traits>

#include "config/support/config_variable_table.h"
#include "reflection/classes/base_class.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

// The "OnChange" callbacks row (category "Events") of a control that reports its changes.
ConfigVariable OnChangeRow(uint32_t* index);

// Gives the descriptor's inherited "Ignore Cursor" the default "0".
void TakeCursorByDefault(BaseClass& descriptor);

// True when the descriptor declared its own rows (no parent, or a parent of another class).
template <class Base = UIWidgetClass, size_t kCount>
bool RegisterControlVariables(std::type_identity_t<Base>& descriptor, ClassRegistry* registry,
                              const BaseClass* parent, const ConfigVariable (&rows)[kCount],
                              ObjectClassFinder engine_find_class) {
  const bool own_declarations =
      parent == nullptr || parent->GetTypeKey() != descriptor.GetTypeKey();
  RegisterConfigVariables<Base>(descriptor, registry, parent, rows, engine_find_class);
  if (!own_declarations) return false;
  TakeCursorByDefault(descriptor);
  return true;
}

}  // namespace tsr
