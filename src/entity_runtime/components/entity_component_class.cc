/*
 * Gives component descriptors their common behaviour: the Enabled variable, the making of sources,
 * the exclusivity test and the editor texts. The constructor sets the default icon through the
 * same setter that derived classes can call later to replace it. Texts are interned before they
 * are stored in the editor information.
 */
#include "entity_runtime/components/entity_component_class.h"

#include "entity/sources/entity_component_source.h"
#include "reflection/variables/variable_decl.h"
#include "system/strings/dyn_string.h"

namespace tsr {

EntityComponentClass::EntityComponentClass(const char* name, BaseClass* parent)
    : BaseClass(name, parent) {
  SetIcon(kDefaultIcon);
}

void EntityComponentClass::ResetEditorInfo() {
  BaseClass::ResetEditorInfo();
  component_editor_flag_ = 0;
}

RefPtr<BaseContainer> EntityComponentClass::CreateContainer(const ResourceName& name) {
  EntityComponentSource* source = new EntityComponentSource(this, name);
  return source != nullptr ? RefPtr<BaseContainer>(source) : nullptr;
}

void EntityComponentClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  if (parent == nullptr) {
    SetCurrentCategory(-1);
  } else if (InheritVariables(parent)) {
    // Inherited declarations are complete, so declaring Enabled again would double it; when
    // inheriting fails, it is declared below.
    return;
  }
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kBoolean, "Enabled", 0, "1", "checkbox", nullptr,
                        "Enables creation of the component", nullptr, 0);
  // This static is shared by all component classes, so each registration that gets here overwrites
  // it.
  enabled_index = RegisterVariable(decl);
}

bool EntityComponentClass::IsCompatibleWith(const BaseContainer* source) const {
  const BaseClass* descriptor = source != nullptr ? source->GetClass() : nullptr;
  // Without a source or a descriptor there is nothing to exclude.
  if (descriptor == nullptr) return true;
  for (uint64_t key : GetExclusiveClassKeys()) {
    if (descriptor->IsA(key)) return false;
  }
  return true;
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
