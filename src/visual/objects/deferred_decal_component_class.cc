/*
 * Declares the editable variables of a deferred decal and registers its descriptor class at
 * program start. A file-level registrator object creates the descriptor on request;
 * RegisterVariables then either inherits the variables from a parent or declares the rows here on
 * top of the base ones. The variable indices live in static members, so they are shared by every
 * instance of the class.
 */
#include "visual/objects/deferred_decal_component_class.h"

#include <iterator>
#include <new>

#include "reflection/classes/class_registrator.h"
#include "reflection/variables/variable_table.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

// The row that uses this table passes no length, so the empty entry marks its end. The default
// text "0" selects AO.
const ParmEnumInteger kDecalTypeOptions[] = {{"AO", 0}, {"WetnessAdd", 1}, {}};

}  // namespace

// The name given to the base differs from the "DeferredDecalComponent" that GetClassName reports;
// changing one does not change the other.
DeferredDecalComponentClass::DeferredDecalComponentClass()
    : VObjectComponentClass("DeferredDecalObject", nullptr) {
  SetCategory("Engine");
  SetDescription("Deferred decal holder");
}

void DeferredDecalComponentClass::RegisterVariables(ClassRegistry* registry,
                                                    const BaseClass* parent) {
  static const VariableRow kRows[] = {
      {.type = VariableType::kObject,
       .name = "Box",
       .editor_kind = "boundingVolume",
       .object_class = "BoundingVolume",
       .index = &box_index},
      {.type = VariableType::kInteger,
       .name = "Type",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Type of decal",
       .options = kDecalTypeOptions,
       .index = &type_index},
      {.type = VariableType::kScalar,
       .name = "Intensity",
       .default_text = "1",
       .editor_kind = "editbox",
       .range_text = "0 1",
       .description = "Multiplier for intensity of the decal",
       .index = &intensity_index},
      {.type = VariableType::kResourceName,
       .name = "Material",
       .editor_kind = "resourcePickerThumbnail",
       .range_text = "tmat",
       .description = "Decal material",
       .index = &material_index},
  };
  // With a parent, successful inheritance ends the work here, before anything is declared. Without
  // one, the base variables must be registered first, because the loop at the end edits two of
  // them by index.
  if (parent != nullptr && InheritVariables(parent)) return;
  if (parent == nullptr) VObjectComponentClass::RegisterVariables(registry, nullptr);
  DeclareVariableRows(*this, registry, kRows, std::size(kRows), &FindObjectClass);
  // A decal draws its own material in its box: no object, no material assignments.
  for (uint32_t index : {object_index, materials_index}) {
    // Only the editor kind changes. The variables stay declared, so the indices of the others do
    // not shift.
    GetVariable(index).editor_kind = InternName("");
  }
}

namespace {

// The visual component classes' group: the entity components' module owns it.
constexpr const char* kEntityModule = "EntityModule";

class DeferredDecalComponentClassBaseClassRegistrator final : public BaseClassRegistrator {
 public:
  DeferredDecalComponentClassBaseClassRegistrator()
      : BaseClassRegistrator(ClassHash(kEntityModule), kOrder) {}

  BaseClass* CreateClass() const override {
    try {
      // Running out of memory is reported as null; any other exception from the constructor passes
      // through to the caller.
      return new DeferredDecalComponentClass();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  // The order is the length of the class chain minus one, so a chain of three gives 2 and a base
  // has a lower order than its derived classes.
  uint32_t GetOrder() const override { return kOrder; }

 private:
  // Registered by depth in the descriptor tree.
  static constexpr uint32_t kOrder = DeferredDecalComponentClass::kClassHashes.size() - 1;
};
// No other code here names this object: constructing it is what runs the registration.
DeferredDecalComponentClassBaseClassRegistrator g_DeferredDecalComponentClassBaseClassRegistrator;

}  // namespace

}  // namespace tsr
