/*
 * Turns reflected containers into a PhysicsSettings object. BuildPhysicsSettings starts from a
 * default-constructed object, copies the stepping, margin and gravity values, then hands the
 * interaction object to ReadInteractions, which walks its arrays. Variables are read through the
 * static indices of the descriptor classes, so those classes must have registered their variables
 * first, and a container's class is checked before such an index is used on it. Elements of
 * another class are skipped and do not fail the build.
 */
#include "physics/settings/physics_settings_builder.h"

#include "physics/settings/physics_settings_classes.h"
#include "reflection/containers/base_container.h"

namespace tsr {
namespace {

// The object array of variable `index`, or null when the container's class is not `Descriptor`
// (its indices would name other variables).
template <class Descriptor>
const GenericArray<ObjectRef>* ObjectsOf(const BaseContainer& container, uint32_t index) {
  if (container.GetClass() == nullptr || !container.GetClass()->IsA(Descriptor::kClassHash)) {
    return nullptr;
  }
  return container.GetArray<VariableType::kObjectArray>(index);
}

// Null for an element that is not a container of class `Descriptor`; the callers skip it and go
// on. IsA lets derived classes through as well.
template <class Descriptor>
const BaseContainer* ElementOf(const GenericArray<ObjectRef>& objects, uint32_t i) {
  const auto* element = ItemCast<BaseContainer>(objects[i].Get());
  if (element == nullptr || element->GetClass() == nullptr ||
      !element->GetClass()->IsA(Descriptor::kClassHash)) {
    return nullptr;
  }
  return element;
}

// Layer presets and response indices declare no name variable, so the path of the container's own
// name serves as their key. A null path becomes "", so callers can pass the result on unchecked.
const char* PathOf(const BaseContainer& container) {
  const char* path = ResourceName::GetPath(container.GetName()).c_str();
  return path != nullptr ? path : "";
}

// `object` when it is a particle collision preset, else null.
const BaseContainer* ParticlePresetOf(const BaseContainer* object) {
  if (object == nullptr || object->GetClass() == nullptr ||
      !object->GetClass()->IsA(ParticleCollisionPresetClass::kClassHash)) {
    return nullptr;
  }
  return object;
}

// `preset` must have passed the class check already: name_index has a meaning for that class only.
const char* PresetName(const BaseContainer& preset) {
  const char* name = preset.GetString(ParticleCollisionPresetClass::name_index);
  return name != nullptr ? name : "";
}

ParticleCollisionPreset ReadParticlePreset(const BaseContainer& preset) {
  using C = ParticleCollisionPresetClass;
  // The initializer is positional: the mask first, then the ocean flag.
  return {static_cast<uint32_t>(preset.GetFlags(C::layer_mask_index)),
          preset.GetBool(C::ocean_index)};
}

// The results of the Add calls are dropped: an entry past a cap is left out and the rest of the
// definition is still read.
void ReadInteractions(const BaseContainer& def, PhysicsSettings& out) {
  using Def = PhysicsInteractionDefClass;
  if (def.GetClass() == nullptr || !def.GetClass()->IsA(Def::kClassHash)) return;
  if (const auto* layers = def.GetArray<VariableType::kStringArray>(Def::layers_index)) {
    // Array order matters, because Matrix row i is stored below for layer i.
    for (uint32_t i = 0; i < layers->Count(); ++i) out.AddLayer((*layers)[i].c_str());
  }
  if (const auto* presets = ObjectsOf<Def>(def, Def::layer_presets_index)) {
    for (uint32_t i = 0; i < presets->Count(); ++i) {
      const BaseContainer* preset = ElementOf<PhysicsLayerPresetClass>(*presets, i);
      if (preset == nullptr) continue;
      out.AddLayerPreset(
          PathOf(*preset),
          static_cast<uint32_t>(preset->GetFlags(PhysicsLayerPresetClass::mask_index)));
    }
  }
  if (const auto* responses = ObjectsOf<Def>(def, Def::response_indices_index)) {
    for (uint32_t i = 0; i < responses->Count(); ++i) {
      const BaseContainer* response = ElementOf<PhysicsResponseActorClass>(*responses, i);
      if (response == nullptr) continue;
      out.AddResponseIndex(
          PathOf(*response),
          static_cast<uint32_t>(response->GetInt(PhysicsResponseActorClass::index_index)));
    }
  }
  if (const BaseContainer* preset =
          ParticlePresetOf(def.GetObject(Def::default_particle_preset_index))) {
    out.SetDefaultParticlePreset(PresetName(*preset), ReadParticlePreset(*preset));
  }
  if (const auto* presets = ObjectsOf<Def>(def, Def::additional_particle_presets_index)) {
    for (uint32_t i = 0; i < presets->Count(); ++i) {
      const BaseContainer* preset = ElementOf<ParticleCollisionPresetClass>(*presets, i);
      if (preset == nullptr) continue;
      out.AddParticlePreset(PresetName(*preset), ReadParticlePreset(*preset));
    }
  }
  if (const auto* rows = ObjectsOf<Def>(def, Def::matrix_index)) {
    // Entries past the 32 of the matrix are not read. The row number is the layer, so a skipped
    // row does not shift the later ones: with row 1 unusable, row 2 still sets layer 2.
    for (uint32_t i = 0; i < rows->Count() && i < PhysicsSettings::kMaxLayers; ++i) {
      const BaseContainer* row = ElementOf<PhysicsInteractionMatrixRowClass>(*rows, i);
      if (row == nullptr) continue;
      out.SetLayerInteractions(
          i,
          static_cast<uint32_t>(row->GetFlags(PhysicsInteractionMatrixRowClass::interacts_index)));
    }
  }
}

}  // namespace

// The result is never null. Without a container of the right class it holds the plain defaults: no
// layers, 60 ticks, 10 iterations, a margin of 0.025.
std::unique_ptr<PhysicsSettings> BuildPhysicsSettings(const BaseContainer* settings) {
  auto out = std::make_unique<PhysicsSettings>();
  if (settings == nullptr || settings->GetClass() == nullptr ||
      !settings->GetClass()->IsA(PhysicsSettingsClass::kClassHash)) {
    return out;
  }
  out->SetMargin(settings->GetFloat(PhysicsSettingsClass::margin_index));
  out->SetStepRate(static_cast<uint32_t>(settings->GetInt(PhysicsSettingsClass::ticks_index)),
                   static_cast<uint32_t>(settings->GetInt(PhysicsSettingsClass::iterations_index)));
  if (const Vector3* gravity = settings->GetVector3(PhysicsSettingsClass::gravity_index)) {
    out->SetGravity(*gravity);
  }
  if (const BaseContainer* def = settings->GetObject(PhysicsSettingsClass::interactions_index)) {
    ReadInteractions(*def, *out);
  }
  return out;
}

}  // namespace tsr
