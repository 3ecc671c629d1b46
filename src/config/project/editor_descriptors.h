#pragma once
// Descriptors of two small configuration files of the editor, Forgedesk: its
// documentation links (FDDocumentationClass) and its welcome screen
// (WelcomeScreenClass). Their containers are plain BaseSource objects.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class FDDocumentationClass : public BaseClass {
  TSR_TYPED_ITEM(FDDocumentationClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t links_index = BaseClass::kNotFound;
};

class WelcomeScreenClass : public BaseClass {
  TSR_TYPED_ITEM(WelcomeScreenClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t logo_link_index = BaseClass::kNotFound;
  inline static uint32_t logo_image_path_index = BaseClass::kNotFound;
  inline static uint32_t links_index = BaseClass::kNotFound;
};

}  // namespace tsr
