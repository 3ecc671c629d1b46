/*
 * Declares the configurable variables of the physics geometry definitions, with their defaults,
 * editor controls and allowed ranges. Each row also points at a static index of its class, which
 * registration fills in so that a value can later be found by position. The kinds first get the
 * common geometry variables and then add their own. Most hand a static table to
 * RegisterConfigVariables, while the kinds with a radius and a height share a helper that does
 * these steps itself.
 */
#include "physics/geometry/physics_geometry_classes.h"

#include "config/support/config_variable_table.h"

namespace tsr {
namespace {

constexpr VariableType kVector = VariableType::kVector3;

// Builds the row of a length: default 1, range from 0.001 to 100000. The lower end stays above
// zero, unlike that of Mass, so the editor range leaves out flat shapes. The index must be a
// static one, because it is filled in through this pointer.
ConfigVariable Dimension(const char* name, const char* description, uint32_t* index) {
  return {.type = VariableType::kScalar,
          .name = name,
          .default_text = "1",
          .editor_kind = "editbox",
          .range_text = "0.001 100000",
          .description = description,
          .index = index};
}

// A template because the two index addresses belong to the concrete kind. The texts differ per
// kind too, so the rows are built anew on each call.
template <class Kind>
void RegisterRadiusHeight(Kind& kind, ClassRegistry* registry, const BaseClass* parent,
                          const char* radius_text, const char* height_text,
                          ObjectClassFinder find_class) {
  const ConfigVariable rows[] = {
      Dimension("Radius", radius_text, &Kind::radius_index),
      Dimension("Height", height_text, &Kind::height_index),
  };
  // Without a parent the common variables are registered first; with one they come through
  // InheritVariables, and a true result ends the registration before the two rows are declared.
  if (parent == nullptr) {
    // The qualified name switches off virtual dispatch. A plain call would land in the kind's own
    // override, which calls this helper again without end.
    kind.PhysicsGeometryClass::RegisterVariables(registry, nullptr);
  } else if (kind.InheritVariables(parent)) {
    return;
  }
  // The 2 is the length of the rows array and has to change with it.
  DeclareConfigVariables(kind, registry, rows, 2, find_class);
}

}  // namespace

void PhysicsGeometryClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The initializers must follow the field order of ConfigVariable; a field left out, such as the
  // range of Layers, keeps the struct's own default.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kFlags,
       .name = "Layers",
       .default_text = "0",
       .editor_kind = "flags",
       .description = "Interaction layers we belong to",
       .index = &layers_index},
      {.type = VariableType::kString,
       .name = "LayerPreset",
       .default_text = "",
       .editor_kind = "editcombobox",
       .description = "Presets of layer definitions",
       .index = &layer_preset_index},
      {.type = VariableType::kResourceName,
       .name = "SurfaceProperties",
       .default_text = "",
       .editor_kind = "resourcePickerSimple",
       .range_text = "",
       .description = "General surface properties",
       .index = &surface_properties_index},
      {.type = VariableType::kScalar,
       .name = "Mass",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0.0 100000",
       .description = "Mass",
       .index = &mass_index},
      {.type = kVector,
       .name = "Offset",
       .default_text = "0 0 0",
       .editor_kind = "editbox",
       .description = "Offset of center of mass",
       .index = &offset_index},
      {.type = kVector,
       .name = "Orientation",
       .default_text = "0 0 0",
       .editor_kind = "editbox",
       .description = "Orientation in euler angles",
       .index = &orientation_index},
  };
  // No base type is named here, while the derived kinds pass PhysicsGeometryClass as the template
  // argument.
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void PhysicsModelGeometryClass::RegisterVariables(ClassRegistry* registry,
                                                  const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "Collider",
       .editor_kind = "combobox",
       .description = "Name of model collider",
       .index = &collider_index},
  };
  // Taken before registration adds anything, so that the test below can tell a first, parentless
  // registration from a repeated or inherited one.
  const uint32_t before = GetVariableCount();
  RegisterConfigVariables<PhysicsGeometryClass>(*this, registry, parent, kRows, &FindObjectClass);
  // The placement still applies; the editor just offers no control for it.
  if (parent == nullptr && before == 0) {
    // Must follow the registration above, which sets the two indices; before it they may still be
    // kNotFound.
    GetVariable(PhysicsGeometryClass::offset_index).editor_kind = nullptr;
    GetVariable(PhysicsGeometryClass::orientation_index).editor_kind = nullptr;
  }
}

void PhysicsBoxGeometryClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = kVector,
       .name = "Extents",
       .default_text = "1 1 1",
       .editor_kind = "editbox",
       .range_text = "0.001 100000",
       .description = "Box edge size",
       .index = &extents_index},
  };
  RegisterConfigVariables<PhysicsGeometryClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void PhysicsSphereGeometryClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Dimension("Radius", "Sphere radius", &radius_index),
  };
  RegisterConfigVariables<PhysicsGeometryClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void PhysicsCylinderGeometryClass::RegisterVariables(ClassRegistry* registry,
                                                     const BaseClass* parent) {
  RegisterRadiusHeight(*this, registry, parent, "Cylinder radius", "Cylinder height",
                       &FindObjectClass);
}

void PhysicsCapsuleGeometryClass::RegisterVariables(ClassRegistry* registry,
                                                    const BaseClass* parent) {
  // By these texts the height covers the cylindrical part alone, so the default radius 1 and
  // height 1 describe a capsule 3 long, caps included.
  RegisterRadiusHeight(*this, registry, parent, "Hemi-sphere radius", "Cylindrical height",
                       &FindObjectClass);
}

void PhysicsConeGeometryClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  RegisterRadiusHeight(*this, registry, parent, "Cone base radius", "Cone height",
                       &FindObjectClass);
}

}  // namespace tsr
