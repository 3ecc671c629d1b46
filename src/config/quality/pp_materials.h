#pragma once
// The materials of a post-process effect, one per quality step. PPMaterials
// is the abstract base: each concrete class declares its steps as resource
// variables named after them, and GetQualityMaterial turns a step (the index
// of one of those variables) into the material. PPMaterialSSR's steps are
// screen-space reflection profiles (SSRProfile, with its water profile
// SSRWaterProfile) that hold the material. All descriptors come from the
// GlobalAllocator.

#include <array>
#include <cstdint>

#include "config/support/global_allocator_descriptor.h"
#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"
#include "system/resources/resource_name.h"

namespace tsr {

class BaseContainer;

class PPMaterialsClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(PPMaterialsClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  bool IsAbstract() const override { return true; }
  // Declares nothing of its own.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The material of quality step `step` of `container`: a new reference to
  // the step's own or inherited resource name, or the empty name when the
  // step is unset. The step comes from the user's settings file, so a step
  // that is no resource variable of the container's class (below 0, past its
  // last variable) also gives the empty name.
  virtual ResourceName& GetQualityMaterial(ResourceName& out, const BaseContainer* container,
                                           int32_t step) const;

 protected:
  // Whether `step` is a variable of `type` in the container's class.
  static bool IsStepOfType(const BaseContainer* container, int32_t step, VariableType type);
};

// The concrete materials classes; each keeps the index of its steps in
// declaration order.
#define TSR_PP_MATERIALS_CLASS(Name, kSteps)                                           \
  class Name : public PPMaterialsClass {                                               \
    TSR_TYPED_ITEM(Name, PPMaterialsClass);                                            \
                                                                                       \
   public:                                                                             \
    using PPMaterialsClass::PPMaterialsClass;                                          \
    bool IsAbstract() const override { return false; }                                 \
    void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override; \
                                                                                       \
    static constexpr uint32_t kStepCount = kSteps;                                     \
    static std::array<uint32_t, kSteps> step_index;                                    \
  }

TSR_PP_MATERIALS_CLASS(PPMaterials1Class, 1);
TSR_PP_MATERIALS_CLASS(PPMaterials2Class, 2);
TSR_PP_MATERIALS_CLASS(PPMaterials3Class, 3);
TSR_PP_MATERIALS_CLASS(PPMaterials4Class, 4);
TSR_PP_MATERIALS_CLASS(PPMaterials5Class, 5);
TSR_PP_MATERIALS_CLASS(PPMaterials6Class, 6);
TSR_PP_MATERIALS_CLASS(PPMaterialsAAClass, 5);

#undef TSR_PP_MATERIALS_CLASS

// Steps "Low" to "Ultra", each an SSRProfile object.
class PPMaterialSSRClass : public PPMaterialsClass {
  TSR_TYPED_ITEM(PPMaterialSSRClass, PPMaterialsClass);

 public:
  using PPMaterialsClass::PPMaterialsClass;
  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  // The PostprocessMaterial (own or inherited) of the step's SSRProfile; the
  // empty name when the step is unset or holds no SSRProfile.
  ResourceName& GetQualityMaterial(ResourceName& out, const BaseContainer* container,
                                   int32_t step) const override;

  static constexpr uint32_t kStepCount = 4;
  static std::array<uint32_t, kStepCount> step_index;
};

class SSRProfileClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(SSRProfileClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t water_ssr_index = BaseClass::kNotFound;
  inline static uint32_t postprocess_material_index = BaseClass::kNotFound;
};

class SSRWaterProfileClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(SSRWaterProfileClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t enabled_index = BaseClass::kNotFound;
  inline static uint32_t num_samples_index = BaseClass::kNotFound;
};

}  // namespace tsr
