#pragma once
// The debug description of a graph: groups of debug controls, each bound by name to a variable
// or a command of the control template and carrying values for it. The controls themselves
// are plain containers of their descriptors.

#include <cstdint>
#include <vector>

#include "animation/definitions/anim_source.h"

namespace tsr {

class AnimSrcGD : public BaseSource {
  TSR_TYPED_ITEM(AnimSrcGD, BaseSource);

 public:
  using BaseSource::BaseSource;

  // Filled by the tools that apply the controls; all start empty.
  std::vector<ResourceName> resource_names;
  std::vector<RefPtr<RefCountObject>> applied_controls;
  std::vector<RefPtr<RefCountObject>> applied_groups;
};

// Abstract: a control is a command or a variable control.
class AnimSrcDebugCtlClass : public BaseClass {
  TSR_TYPED_ITEM(AnimSrcDebugCtlClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  uint32_t GetNamingKind() const override { return 1; }
  bool IsAbstract() const override { return true; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override {
    RegisterVariablesInheritOnly(registry, parent);
  }
};

class AnimSrcDebugCtlCmdClass : public AnimSrcDebugCtlClass {
  TSR_TYPED_ITEM(AnimSrcDebugCtlCmdClass, AnimSrcDebugCtlClass);

 public:
  using AnimSrcDebugCtlClass::AnimSrcDebugCtlClass;
  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t binding_index = kNotFound;
  inline static uint32_t float_val_index = kNotFound;
  inline static uint32_t int_val_index = kNotFound;
};

class AnimSrcDebugCtlVarClass : public AnimSrcDebugCtlClass {
  TSR_TYPED_ITEM(AnimSrcDebugCtlVarClass, AnimSrcDebugCtlClass);

 public:
  using AnimSrcDebugCtlClass::AnimSrcDebugCtlClass;
  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t binding_index = kNotFound;
  inline static uint32_t float_val_index = kNotFound;
  inline static uint32_t int_val_index = kNotFound;
  inline static uint32_t bool_val_index = kNotFound;
  inline static uint32_t string_val_index = kNotFound;
};

class AnimSrcDebugCtlGroupClass : public BaseClass {
  TSR_TYPED_ITEM(AnimSrcDebugCtlGroupClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  uint32_t GetNamingKind() const override { return 1; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t debug_controls_index = kNotFound;
};

class AnimSrcGDClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcGD, BaseClass);

 public:
  inline static uint32_t debug_control_groups_index = kNotFound;
};

}  // namespace tsr
