#pragma once
// MaterialLayerClass: the element class of a material's layer array. A material source whose
// parameter is an object array of such elements gets layers instead of a cell: per element its
// class's layer kind, the float of the class's value variable, and the integers of the element's
// variables 1 to 4, each of which may be bound to a script variable like any parameter.

#include <cstdint>

#include "visual/materials/material_source.h"

namespace tsr {

class MaterialLayerClass : public MaterialSourceClass {
  TSR_TYPED_ITEM(MaterialLayerClass, MaterialSourceClass);

 public:
  // A class without a value variable gives every layer the value 0.
  static constexpr uint32_t kNoValueVariable = 0xFFFFFFFF;

  MaterialLayerClass(const char* name, BaseClass* parent, int32_t layer_kind,
                     uint32_t value_variable = kNoValueVariable)
      : MaterialSourceClass(name, parent),
        layer_kind_(layer_kind),
        value_variable_(value_variable) {}

  int32_t GetLayerKind() const { return layer_kind_; }
  uint32_t GetValueVariable() const { return value_variable_; }

 private:
  int32_t layer_kind_;
  uint32_t value_variable_;
};

}  // namespace tsr
