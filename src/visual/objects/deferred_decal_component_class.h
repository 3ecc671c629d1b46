#pragma once
// DeferredDecalComponentClass: the descriptor of a deferred decal, a box-shaped projector whose
// material the renderer paints onto what lies inside the box. It declares the decal's box, type,
// intensity and material and hides the visual properties a decal does not use; it makes no
// component data and no component of its own. It answers to the component's name.

#include <cstddef>
#include <cstdint>

#include "visual/objects/vobject_component_class.h"

namespace tsr {

class DeferredDecalComponentClass : public VObjectComponentClass {
  TSR_TYPED_BASE_NAMED(DeferredDecalComponentClass, VObjectComponentClass,
                       "DeferredDecalComponent");

 public:
  // The descriptor reports the component's name and hash, not its own.
  bool IsA(uint64_t class_hash) const override {
    return item_internal::ChainHas(kClassHashes, class_hash);
  }
  uint32_t GetTypeKey() const override { return kClassHash; }
  CStr GetClassName() const override { return "DeferredDecalComponent"; }
  uint32_t GetSize() const override { return sizeof(DeferredDecalComponentClass); }
  void GetClassHashes(uint64_t* out) const override {
    for (size_t i = 0; i < kClassHashes.size(); ++i) out[i] = kClassHashes[i];
  }
  uint32_t GetDepth() const override { return static_cast<uint32_t>(kClassHashes.size()); }

  inline static uint32_t box_index = 0;
  inline static uint32_t type_index = 0;
  inline static uint32_t intensity_index = 0;
  inline static uint32_t material_index = 0;

  // Registered as "DeferredDecalObject", shown under "Engine".
  DeferredDecalComponentClass();

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

}  // namespace tsr
