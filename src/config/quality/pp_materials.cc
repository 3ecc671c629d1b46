/*
 * Declares the quality steps of post-process effects and turns a step number into a material name.
 * The plain classes hold a resource name per step and share DeclareSteps and the base lookup; the
 * reflection class holds a profile object per step, so its lookup goes one level deeper. In both
 * lookups the step number is used directly as a variable index of the container's class. The order
 * in which steps are declared therefore gives the numbers their meaning.
 */
#include "config/quality/pp_materials.h"

#include <array>
#include <cstddef>

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"

namespace tsr {
namespace {

// RegisterVariables of a materials class: one resource variable per step.
template <size_t kCount>
void DeclareSteps(BaseClass& descriptor, ClassRegistry* registry, const BaseClass* parent,
                  const std::array<const char*, kCount>& names,
                  std::array<uint32_t, kCount>& indexes) {
  // The qualified call bypasses virtual dispatch. A plain call would enter the concrete class's
  // override, which calls this function again without end.
  if (parent == nullptr) {
    descriptor.BaseClass::RegisterVariables(registry, nullptr);
  } else if (descriptor.InheritVariables(parent)) {
    return;
  }
  std::array<ConfigVariable, kCount> rows{};
  for (size_t i = 0; i < kCount; ++i) {
    // The rows last only for this call, but the names are string literals and the index slots are
    // static members, so the pointers stored in them stay valid afterwards.
    rows[i] = {.type = VariableType::kResourceName,
               .name = names[i],
               .editor_kind = "resourcePickerSimple",
               .range_text = "tmat",
               .index = &indexes[i]};
  }
  // No row here names an object class, so no class finder is passed.
  DeclareConfigVariables(descriptor, registry, rows.data(), kCount, nullptr);
}

// Zero-filled slots would look like a valid index 0 before registration, so they are filled with
// kNotFound. Being constexpr, the result can be set before dynamic initializers run, and so can't
// overwrite an index stored by one of them.
template <size_t kCount>
constexpr std::array<uint32_t, kCount> NotFoundSlots() {
  std::array<uint32_t, kCount> slots{};
  slots.fill(BaseClass::kNotFound);
  return slots;
}

}  // namespace

// The sizes are part of the array types, so a count that differs from the one in the class
// declaration fails to compile.
std::array<uint32_t, 1> PPMaterials1Class::step_index = NotFoundSlots<1>();
std::array<uint32_t, 2> PPMaterials2Class::step_index = NotFoundSlots<2>();
std::array<uint32_t, 3> PPMaterials3Class::step_index = NotFoundSlots<3>();
std::array<uint32_t, 4> PPMaterials4Class::step_index = NotFoundSlots<4>();
std::array<uint32_t, 5> PPMaterials5Class::step_index = NotFoundSlots<5>();
std::array<uint32_t, 6> PPMaterials6Class::step_index = NotFoundSlots<6>();
std::array<uint32_t, 5> PPMaterialsAAClass::step_index = NotFoundSlots<5>();
std::array<uint32_t, 4> PPMaterialSSRClass::step_index = NotFoundSlots<4>();

// The base has to stay without variables. One declared here would come first in the concrete
// classes and move their steps up: "Low" of PPMaterials3 would go from 0 to 1, while the lookup
// would still read index 0.
void PPMaterialsClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  RegisterVariablesInheritOnly(registry, parent);
}

// Tests against the container's own class, not this descriptor. With three variables in that
// class, step 2 can pass, while 3 and -1 give false.
bool PPMaterialsClass::IsStepOfType(const BaseContainer* container, int32_t step,
                                    VariableType type) {
  if (container == nullptr || step < 0) return false;
  const BaseClass* container_class = container->GetClass();
  if (container_class == nullptr) return false;
  const auto index = static_cast<uint32_t>(step);
  // The bound is tested first, so GetVariable is not called with an index past the end.
  return index < container_class->GetVariableCount() &&
         container_class->GetVariable(index).type == type;
}

ResourceName& PPMaterialsClass::GetQualityMaterial(ResourceName& out,
                                                   const BaseContainer* container,
                                                   int32_t step) const {
  // Cleared first, so that every early return leaves the empty name and not what the caller's
  // object held before.
  out = ResourceName();
  if (!IsStepOfType(container, step, VariableType::kResourceName)) return out;
  const auto index = static_cast<uint32_t>(step);
  if (!container->IsSet(index)) return out;
  if (const ResourceName* material = container->GetResourceName(index)) out = *material;
  return out;
}

void PPMaterials1Class::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  DeclareSteps<1>(*this, registry, parent, {"On"}, step_index);
}

// "Off" is a step with a material slot of its own, not a missing material. "On" is second here but
// first in PPMaterials1, so a step number has meaning only together with its class.
void PPMaterials2Class::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  DeclareSteps<2>(*this, registry, parent, {"Off", "On"}, step_index);
}

void PPMaterials3Class::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  DeclareSteps<3>(*this, registry, parent, {"Low", "Medium", "High"}, step_index);
}

void PPMaterials4Class::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  DeclareSteps<4>(*this, registry, parent, {"Low", "Medium", "High", "Ultra"}, step_index);
}

// "Off" in front moves the rest up: "Low" is step 1 here but step 0 in PPMaterials3 and
// PPMaterials4. Add new steps at the end, or stored step numbers will select other materials.
void PPMaterials5Class::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  DeclareSteps<5>(*this, registry, parent, {"Off", "Low", "Medium", "High", "Ultra"}, step_index);
}

void PPMaterials6Class::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  DeclareSteps<6>(*this, registry, parent, {"Off", "Low", "Medium", "High", "Ultra", "Extreme"},
                  step_index);
}

// Two methods share one scale: after "Off" at 0, steps 1 and 2 are FXAA and steps 3 and 4 are
// SMAA.
void PPMaterialsAAClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  DeclareSteps<5>(*this, registry, parent,
                  {"Off", "FXAA Low", "FXAA High", "SMAA Low", "SMAA High"}, step_index);
}

// Written out by hand because DeclareSteps builds resource name rows, while these steps are
// objects that need a class name and the class finder.
void PPMaterialSSRClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObject,
       .name = "Low",
       .editor_kind = "object",
       .object_class = "SSRProfile",
       .index = &step_index[0]},
      {.type = VariableType::kObject,
       .name = "Medium",
       .editor_kind = "object",
       .object_class = "SSRProfile",
       .index = &step_index[1]},
      {.type = VariableType::kObject,
       .name = "High",
       .editor_kind = "object",
       .object_class = "SSRProfile",
       .index = &step_index[2]},
      {.type = VariableType::kObject,
       .name = "Ultra",
       .editor_kind = "object",
       .object_class = "SSRProfile",
       .index = &step_index[3]},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Resolves in two stages: the step gives a profile object, and the profile gives the name. A
// failure at either stage leaves the empty name.
ResourceName& PPMaterialSSRClass::GetQualityMaterial(ResourceName& out,
                                                     const BaseContainer* container,
                                                     int32_t step) const {
  out = ResourceName();
  if (!IsStepOfType(container, step, VariableType::kObject)) return out;
  const auto index = static_cast<uint32_t>(step);
  if (!container->IsSet(index)) return out;
  const BaseContainer* profile = container->GetObject(index);
  // The material index below belongs to SSRProfile's variables; in an object of an unrelated class
  // the same number could point at something else.
  if (profile == nullptr || profile->GetClass() == nullptr ||
      !profile->GetClass()->IsA(SSRProfileClass::kClassHash)) {
    return out;
  }
  // A profile class that derives SSRProfile keeps its variables first.
  const uint32_t material = SSRProfileClass::postprocess_material_index;
  if (material >= profile->GetClass()->GetVariableCount()) return out;
  // The null fallback marks a profile without a material, which leaves the empty name in place.
  if (const ResourceName* name = profile->GetResourceNameOr(material, nullptr)) out = *name;
  return out;
}

// Only "PostprocessMaterial" is read by the step lookup above; "WaterSSR" holds the nested water
// profile.
void SSRProfileClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObject,
       .name = "WaterSSR",
       .editor_kind = "object",
       .object_class = "SSRWaterProfile",
       .index = &water_ssr_index},
      {.type = VariableType::kResourceName,
       .name = "PostprocessMaterial",
       .editor_kind = "resourcePickerSimple",
       .range_text = "tmat",
       .index = &postprocess_material_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Defaults are written as text, as in the other tables, so 18 samples appears as "18". No row here
// names an object class.
void SSRWaterProfileClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kBoolean,
       .name = "Enabled",
       .default_text = "true",
       .editor_kind = "checkbox",
       .index = &enabled_index},
      {.type = VariableType::kInteger,
       .name = "NumSamples",
       .default_text = "18",
       .editor_kind = "spinbox",
       .index = &num_samples_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
