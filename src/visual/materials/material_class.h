#pragma once
// MaterialClass: a material source class whose containers become runtime materials. Its three
// operations let a renderer's class take part: load a parameter itself, hear of changes, and
// answer a detail request.

#include <cstdint>

#include "visual/materials/material_source.h"

namespace tsr {

class Material;
class RenderView;

class MaterialClass : public MaterialSourceClass {
  TSR_TYPED_ITEM(MaterialClass, MaterialSourceClass);

 public:
  MaterialClass(const char* name, BaseClass* parent) : MaterialSourceClass(name, parent) {}

  // True when the class took parameter `index` of `source` into `material` itself.
  virtual bool LoadParameter(Material& /*material*/, const MaterialSource& /*source*/,
                             uint32_t /*index*/) {
    return false;
  }
  virtual void OnChanged(Material& /*material*/) {}
  // Whether the material wants its detailed form at that distance.
  virtual bool RequestDetail(Material& /*material*/, const float* /*values*/, uint32_t /*count*/,
                             float /*distance_sq*/) {
    return true;
  }
  // True for classes whose surfaces line traces pass through.
  virtual bool DeclinesTraces() const { return false; }
  // Whether the class draws into `view` at all.
  virtual bool AcceptsView(const RenderView& /*view*/) const { return true; }
};

}  // namespace tsr
