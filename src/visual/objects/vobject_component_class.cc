/*
 * Declares the variables that visual component descriptors share, and answers which variable
 * depends on which and which key makes components exclusive. RegisterVariable's results go into
 * static members, so GetVariableRelation can compare plain numbers, but only once registration has
 * filled them.
 */
#include "visual/objects/vobject_component_class.h"

#include "reflection/variables/variable_decl.h"

namespace tsr {

void VObjectComponentClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  if (parent == nullptr) {
    EntityComponentClass::RegisterVariables(registry, nullptr);
  } else if (InheritVariables(parent)) {
    // This path leaves the static indices as they were, so they must come from an earlier full
    // registration.
    return;
  }
  VariableDecl object;
  object.ConstructIntEnum(VariableType::kResourceName, "Object", 0, nullptr,
                          "resourcePickerThumbnail", "xob,ptc",
                          "Renderable object, xob, particle effect etc", nullptr, 0);
  object_index = RegisterVariable(object);

  VariableDecl materials;
  materials.ConstructIntEnum(VariableType::kObjectArray, "Materials", 0, nullptr,
                             "resourceAssignArray", "tmat", "Material assignments", nullptr, 0);
  materials.object_class = FindObjectClass(registry, "MaterialAssignClass");
  materials_index = RegisterVariable(materials);

  VariableDecl lod_factors;
  lod_factors.ConstructIntEnum(VariableType::kScalarArray, "LODFactors", 5, "1", "slider",
                               "0 1000 0.001", "LOD complexity scaler", nullptr, 0);
  lod_factors_index = RegisterVariable(lod_factors);

  VariableDecl pixel_size_scale;
  pixel_size_scale.ConstructIntEnum(
      VariableType::kScalar, "PixelSizeScale", 3, "1", "slider", "0 10 0.01",
      "Projection pixel-size scaler to limit/extend visibility", nullptr, 0);
  pixel_size_scale_index = RegisterVariable(pixel_size_scale);
}

uint32_t VObjectComponentClass::GetVariableRelation(uint32_t a, uint32_t b) const {
  // The relation runs one way: asking with "Object" first gives 0.
  return a == materials_index && b == object_index ? 2 : 0;
}

GenericArray<uint64_t> VObjectComponentClass::GetExclusiveClassKeys() const {
  GenericArray<uint64_t> keys;
  // The key is this base's hash, so different derived descriptors that keep this method return the
  // same key and exclude each other.
  keys.Push(kClassHash);
  return keys;
}

}  // namespace tsr
