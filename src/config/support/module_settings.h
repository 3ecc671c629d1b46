#pragma once
// The abstract bases of the engine modules' settings classes. Module settings
// (ModuleSettingsClass) are combined from several sources, the project's and
// its add-ons', by ChainSources; per-user module settings
// (ModuleUserSettingsClass) are the objects a user settings container holds
// per module. Neither declares variables of its own.

#include <cstdint>
#include <span>

#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class BaseContainer;

class ModuleSettingsClass : public BaseClass {
  TSR_TYPED_ITEM(ModuleSettingsClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  bool IsAbstract() const override { return true; }
  // Takes a given source's declarations over; otherwise only resets the
  // current category.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Makes each source the ancestor of the next, earliest first, and returns
  // the last: its unset values fall back to the earlier sources in reverse
  // order, then to the class defaults. Null for no sources. A link that is
  // already in place is left alone, so a second run changes no count; a link
  // that would close a loop of ancestors, or involves a null source, is
  // skipped.
  virtual BaseContainer* ChainSources(std::span<BaseContainer* const> sources) const;
};

class ModuleUserSettingsClass : public BaseClass {
  TSR_TYPED_ITEM(ModuleUserSettingsClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  bool IsAbstract() const override { return true; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

}  // namespace tsr
