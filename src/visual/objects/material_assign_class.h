#pragma once
// MaterialAssignClass: one entry of a visual component's "Materials" list, which replaces the
// material of every slot named SourceMaterial by AssignedMaterial (see
// VObjectComponentData::RemapMaterialSlots).

#include <cstdint>

#include "reflection/classes/base_class.h"

namespace tsr {

class MaterialAssignClass : public BaseClass {
  TSR_TYPED_ITEM(MaterialAssignClass, BaseClass);

 public:
  inline static uint32_t source_material_index = 0;
  inline static uint32_t assigned_material_index = 0;

  MaterialAssignClass(const char* name, BaseClass* parent) : BaseClass(name, parent) {}

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

}  // namespace tsr
