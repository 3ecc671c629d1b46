/*
 * Declares the variables of the ragdoll definition classes to the reflection system. Each table
 * row ties a variable to a static index, which starts as kNotFound and which RagdollBuilder uses
 * to read the containers. Registration therefore has to happen before a ragdoll is built. The root
 * class takes over the bone variables, adds the model, and then narrows what the editor offers on
 * the root.
 */
#include "physics/ragdoll/ragdoll_definition_classes.h"

#include "config/support/config_variable_table.h"

namespace tsr {
namespace {

constexpr VariableType kVector = VariableType::kVector3;
constexpr const char* kPhysics = "Physics";
constexpr const char* kJoint = "Joint";

}  // namespace

// The indices are static and shared with RagdollDefClass, so a variable must have the same
// position in both classes: the builder reads the root and its descendants through the same
// RagdollBoneClass indices.
void RagdollBoneClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // ContactResponse defaults to on, so a bone loses its contact response only when the definition
  // turns it off. JointStiffness and JointDamper together choose the joint type: if both are zero,
  // the builder makes a joint without springs.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kScalar,
       .name = "Mass",
       .editor_kind = "editbox",
       .description = "mass fraction",
       .category = kPhysics,
       .index = &mass_index},
      {.type = kVector,
       .name = "Offset",
       .default_text = "0 0 0",
       .editor_kind = "editbox",
       .description = "Offset of center of mass",
       .category = kPhysics,
       .index = &offset_index},
      {.type = kVector,
       .name = "Orientation",
       .default_text = "0 0 0",
       .editor_kind = "editbox",
       .description = "Additional orientation of bone space in euler angles",
       .category = kPhysics,
       .index = &orientation_index},
      {.type = VariableType::kObjectArray,
       .name = "Geometries",
       .editor_kind = "object",
       .description = "geometries",
       .object_class = "PhysicsGeometry",
       .category = kPhysics,
       .index = &geometries_index},
      {.type = VariableType::kStringArray,
       .name = "Blocks",
       .editor_kind = "combobox",
       .description = "block collision with other bones",
       .category = kPhysics,
       .index = &blocks_index},
      {.type = VariableType::kBoolean,
       .name = "ContactResponse",
       .default_text = "1",
       .editor_kind = "checkbox",
       .description = "Reporting of collision,optimization for small negligible bones",
       .category = kPhysics,
       .index = &contact_response_index},
      {.type = kVector,
       .name = "JointAngles",
       .editor_kind = "editbox",
       .category = kJoint,
       .index = &joint_angles_index},
      {.type = kVector,
       .name = "JointMinLimits",
       .editor_kind = "editbox",
       .category = kJoint,
       .index = &joint_min_limits_index},
      {.type = kVector,
       .name = "JointMaxLimits",
       .editor_kind = "editbox",
       .category = kJoint,
       .index = &joint_max_limits_index},
      {.type = VariableType::kScalar,
       .name = "JointStiffness",
       .editor_kind = "editbox",
       .category = kJoint,
       .index = &joint_stiffness_index},
      {.type = VariableType::kScalar,
       .name = "JointDamper",
       .editor_kind = "editbox",
       .category = kJoint,
       .index = &joint_damper_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// The base class is passed as a template argument so that the bone variables are registered along
// with the single row listed here.
void RagdollDefClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kResourceName,
       .name = "Object",
       .editor_kind = "resourcePickerThumbnail",
       .range_text = "xob",
       .description = "Renderable model",
       .index = &object_index},
  };
  // Read before registration, which adds variables; afterwards the count could no longer show
  // whether the class had been empty.
  const uint32_t before = GetVariableCount();
  RegisterConfigVariables<RagdollBoneClass>(*this, registry, parent, kRows, &FindObjectClass);
  // On the root only the orientation, the contact response and the model are edited.
  if (parent == nullptr && before == 0) {
    for (const uint32_t index : {mass_index, offset_index, geometries_index, blocks_index,
                                 joint_angles_index, joint_min_limits_index, joint_max_limits_index,
                                 joint_stiffness_index, joint_damper_index}) {
      // Clearing the editor kind leaves the variable registered, so its index stays valid and the
      // builder can still read it from the root.
      GetVariable(index).editor_kind = nullptr;
    }
  }
  // Marked as the other resource-file data classes are.
  GetEditorInfo()->flags[2] = 1;
}

}  // namespace tsr
