#pragma once
// The configuration classes of the user interface: the project's widget manager settings
// (widget styles, mouse cursors and string tables, accumulated from every settings source), the
// user's interface settings, one mouse cursor, one language and one string table definition.

#include <cstdint>
#include <span>

#include "config/support/global_allocator_descriptor.h"
#include "config/support/module_settings.h"
#include "reflection/classes/base_class.h"

namespace tsr {

class BaseContainer;

class WidgetManagerSettingsClass : public ModuleSettingsClass {
  TSR_TYPED_ITEM(WidgetManagerSettingsClass, ModuleSettingsClass);

 public:
  using ModuleSettingsClass::ModuleSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  // Appends every later source's styles, and clones of its cursors and string tables, to the
  // first source's own arrays, and returns the first source (null for none). No ancestor links.
  BaseContainer* ChainSources(std::span<BaseContainer* const> sources) const override;

  inline static uint32_t widget_styles_index = 0;
  inline static uint32_t mouse_cursors_index = 0;
  inline static uint32_t string_tables_index = 0;
};

class UserInterfaceSettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(UserInterfaceSettingsClass, ModuleUserSettingsClass);

 public:
  using ModuleUserSettingsClass::ModuleUserSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t use_software_cursor_index = 0;
  inline static uint32_t language_code_index = 0;
  inline static uint32_t system_language_code_index = 0;
};

class WidgetMouseCursorClass : public BaseClass {
  TSR_TYPED_ITEM(WidgetMouseCursorClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t source_texture_index = 0;
  inline static uint32_t image_index = 0;
  inline static uint32_t hotspot_x_index = 0;
  inline static uint32_t hotspot_y_index = 0;
};

class LanguageDefinitionClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(LanguageDefinitionClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t code_index = 0;
  inline static uint32_t font_override_index = 0;
  inline static uint32_t language_group_index = 0;
  inline static uint32_t string_table_runtime_index = 0;
};

class StringTableDefinitionClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(StringTableDefinitionClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t string_table_source_index = 0;
  inline static uint32_t languages_index = 0;
};

}  // namespace tsr
