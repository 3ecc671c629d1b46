/*
 * Declares the two variables of a material replacement entry, the source material's name and the
 * assigned resource, and registers the class with its module. RegisterVariables either inherits
 * both from a parent or declares them and stores their indices in static members.
 */
#include "visual/objects/material_assign_class.h"

#include <new>

#include "reflection/classes/class_registrator.h"
#include "reflection/variables/variable_decl.h"

namespace tsr {

void MaterialAssignClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  if (parent == nullptr) {
    // Without a parent the base's variables are registered before this class's own.
    BaseClass::RegisterVariables(registry, nullptr);
  } else if (InheritVariables(parent)) {
    return;
  }
  VariableDecl source;
  source.ConstructIntEnum(VariableType::kString, "SourceMaterial", 0, "none", "editbox", nullptr,
                          "Original material from the source file", nullptr, 0);
  // The index is kept for reading this variable from a container later.
  source_material_index = RegisterVariable(source);
  VariableDecl assigned;
  assigned.ConstructIntEnum(VariableType::kResourceName, "AssignedMaterial", 0, nullptr,
                            "resourcePickerSimple", "tmat", "Assigned engine material", nullptr, 0);
  assigned_material_index = RegisterVariable(assigned);
}

namespace {

// The visual component classes' group: the entity components' module owns it.
constexpr const char* kMaterialAssignEntityModule = "EntityModule";

class MaterialAssignClassBaseClassRegistrator final : public BaseClassRegistrator {
 public:
  MaterialAssignClassBaseClassRegistrator()
      : BaseClassRegistrator(ClassHash(kMaterialAssignEntityModule), 1) {}

  BaseClass* CreateClass() const override {
    try {
      // Running out of memory yields a null class instead of an exception.
      return new MaterialAssignClass("MaterialAssignClass", nullptr);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  uint32_t GetOrder() const override { return 1; }
};
// Registers the class during static initialisation through its base constructor.
MaterialAssignClassBaseClassRegistrator g_MaterialAssignClassBaseClassRegistrator;

}  // namespace

}  // namespace tsr
