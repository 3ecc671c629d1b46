#pragma once
// The items and lists of the editor's small configuration files: a welcome
// screen link (WelcomeScreenLinkClass), a documentation link
// (FDDocumentationLinkClass, listed under a caption made of its key), and the
// editor's list of projects (FDProjectListClass with its FDProjectListItemClass
// items).

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class WelcomeScreenLinkClass : public BaseClass {
  TSR_TYPED_ITEM(WelcomeScreenLinkClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t link_text_index = BaseClass::kNotFound;
  inline static uint32_t link_url_index = BaseClass::kNotFound;
};

class FDDocumentationLinkClass : public BaseClass {
  TSR_TYPED_ITEM(FDDocumentationLinkClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // "FDDocumentationLink (<key>)" from the link's effective Key; false, with
  // `out` untouched, when the key is none or empty or the container is not
  // one of this class's.
  bool GetDisplayName(const BaseContainer* container, DynStringBase& out) const override;

  inline static uint32_t key_index = BaseClass::kNotFound;
  inline static uint32_t link_url_index = BaseClass::kNotFound;
};

class FDProjectListItemClass : public BaseClass {
  TSR_TYPED_ITEM(FDProjectListItemClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t file_path_index = BaseClass::kNotFound;
};

class FDProjectListClass : public BaseClass {
  TSR_TYPED_ITEM(FDProjectListClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t projects_index = BaseClass::kNotFound;
};

}  // namespace tsr
