#pragma once
// VObjectComponentClass: the descriptor base of every visual component. It declares what all of
// them share ("Object", "Materials", "LODFactors", "PixelSizeScale") and keeps one visual
// component per entity. It has no registrator: only derived descriptors are registered.

#include <cstdint>

#include "entity_runtime/components/entity_component_class.h"

namespace tsr {

class VObjectComponentClass : public EntityComponentClass {
  TSR_TYPED_ITEM(VObjectComponentClass, EntityComponentClass);

 public:
  inline static uint32_t object_index = 0;
  inline static uint32_t materials_index = 0;
  inline static uint32_t lod_factors_index = 0;
  inline static uint32_t pixel_size_scale_index = 0;

  // `name` is the registered name the derived descriptor passes.
  VObjectComponentClass(const char* name, BaseClass* parent) : EntityComponentClass(name, parent) {}

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  // 2 when `a` is "Materials" and `b` is "Object" (the materials depend on the object), else 0.
  uint32_t GetVariableRelation(uint32_t a, uint32_t b) const;
  // An entity holds one visual component at most.
  GenericArray<uint64_t> GetExclusiveClassKeys() const override;
};

}  // namespace tsr
