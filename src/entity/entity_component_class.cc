/*
 * Stores the editor texts of a component class as interned names in its editor information; the
 * constructor sets the default icon, which a later SetIcon replaces.
 */
#include "entity/entity_component_class.h"

#include "system/strings/dyn_string.h"

namespace tsr {

EntityComponentClass::EntityComponentClass(const char* name, BaseClass* parent)
    : BaseClass(name, parent) {
  SetIcon(kDefaultIcon);
}

// Clears the flag this class adds to the base's information; the default icon is not set again
// here.
void EntityComponentClass::ResetEditorInfo() {
  BaseClass::ResetEditorInfo();
  component_editor_flag_ = 0;
}

void EntityComponentClass::SetCategory(const char* category) {
  GetEditorInfo()->category = InternName(category);
}

void EntityComponentClass::SetDescription(const char* description) {
  GetEditorInfo()->description = InternName(description);
}

void EntityComponentClass::SetIcon(const char* icon_path) {
  GetEditorInfo()->icon_path = InternName(icon_path);
}

}  // namespace tsr
