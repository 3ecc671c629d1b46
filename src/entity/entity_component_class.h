#pragma once
// EntityComponentClass: the descriptor base of entity component types. It
// shows components in the editor under a category, with a description and an
// icon, and keeps one more editor flag than BaseClass.

#include <cstdint>

#include "reflection/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class EntityComponentClass : public BaseClass {
  TSR_TYPED_ITEM(EntityComponentClass, BaseClass);

 public:
  static constexpr const char* kDefaultIcon = ":/Forgedesk/WorldEditor/Entity/componentEngine.png";

  // Shown with the default component icon.
  EntityComponentClass(const char* name, BaseClass* parent);

  void ResetEditorInfo() override;

  // Store the text, interned, into the editor information.
  void SetCategory(const char* category);
  void SetDescription(const char* description);
  void SetIcon(const char* icon_path);

  // VariableCategories::SetCategory stays reachable beside the editor setter.
  using VariableCategories::SetCategory;

 private:
  // Two 32-bit class values that derived component classes may set.
  uint32_t class_values_[2] = {0, 0};
  uint8_t component_editor_flag_ = 0;
};

}  // namespace tsr
