/*
 * Describes the variables of four settings classes and answers, at run time, which values two of
 * them offer. Registration hands rows to RegisterConfigVariables, and each row points at a static
 * index slot through which later code finds the variable, so registration has to come before the
 * lookups. Option queries start at the current game project: FindProjectConfig yields the profile
 * container, and the effect steps or overall presets are read from it into process-wide record
 * tables. Display settings containers also get a PPQuality object, on unnamed creation or after
 * loading, through EnsurePPQuality.
 */
#include "config/quality/display_settings.h"

#include <deque>
#include <mutex>

#include "config/project/game_project.h"
#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"
#include "reflection/containers/property_set.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

// The option records one class hands out at run time. There are as many as
// the largest answer needed, so any count of presets or steps is offered; a
// record never moves once made, so pointers from an earlier answer stay
// readable (their contents are rewritten by later answers).
class DynamicOptionTable {
 public:
  // Record `position`, made when missing.
  ParmEnumInteger& Record(uint32_t position) {
    // Covers both the growth and the lookup, so two callers cannot extend the deque at the same
    // time.
    std::lock_guard<std::mutex> guard(lock_);
    while (records_.size() <= position) records_.emplace_back();
    return records_[position];
  }

  // Sets record `position` and appends it to `options`.
  void Offer(uint32_t position, const char* name, int32_t value,
             GenericArray<const ParmEnum*>& options) {
    ParmEnumInteger& record = Record(position);
    record.name = name;
    record.value = value;
    // The list receives the record's address, not a copy, and is appended to without being cleared
    // first.
    options.Push(&record);
  }

 private:
  std::mutex lock_;
  // Adding at the end of a std::deque leaves references to its elements valid; a std::vector would
  // move them and break pointers already handed out.
  std::deque<ParmEnumInteger> records_;
};

// Made once per process on first use (the initialisation is thread-safe) and
// kept to the end: answers handed out may still be read at exit.
DynamicOptionTable& EffectStepOptions() {
  static DynamicOptionTable* const table = new DynamicOptionTable;
  return *table;
}

// A table apart from the effect steps', so filling an overall quality answer leaves the effect
// step records untouched.
DynamicOptionTable& OverallQualityOptions() {
  static DynamicOptionTable* const table = new DynamicOptionTable;
  return *table;
}

// The object of variable `index` when the container's class declares it as
// an object; null otherwise.
const BaseContainer* ObjectOf(const BaseContainer* container, uint32_t index) {
  if (container == nullptr || container->GetClass() == nullptr) return nullptr;
  const BaseClass* container_class = container->GetClass();
  // The index may come from a slot filled for another class, so it is checked against this
  // container's class before GetVariable uses it.
  if (index >= container_class->GetVariableCount()) return nullptr;
  if (container_class->GetVariable(index).type != VariableType::kObject) return nullptr;
  return container->GetObject(index);
}

// Builds an object row without default text; `index` must outlive the row table, which holds
// because callers pass static slots.
ConfigVariable ObjectRow(const char* name, const char* object_class, uint32_t* index) {
  return {.type = VariableType::kObject,
          .name = name,
          .editor_kind = "object",
          .object_class = object_class,
          .index = index};
}

}  // namespace

// The entries are written out because a shorter list would leave zeros in the rest, and 0 is a
// real variable position. A larger kEffectCount needs more entries here and in the array below.
std::array<uint32_t, PPEffectsConfigClass::kEffectCount> PPEffectsConfigClass::effect_index = {
    kNotFound, kNotFound, kNotFound, kNotFound, kNotFound, kNotFound, kNotFound, kNotFound};
std::array<uint32_t, PPEffectsConfigClass::kEffectCount> PPEffectsSettingsClass::effect_index = {
    kNotFound, kNotFound, kNotFound, kNotFound, kNotFound, kNotFound, kNotFound, kNotFound};

// The order and number of these rows must match PPEffectsSettingsClass, whose GetDynamicOptions
// uses its own variable index on a container of this class. Three different materials classes
// occur, so the number of steps offered can differ between effects.
void PPEffectsConfigClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  std::array<uint32_t, kEffectCount>& at = effect_index;
  // Built on the first call and kept; the rows point at static slots, so a later call works with
  // the same slots.
  static const ConfigVariable kRows[] = {
      ObjectRow("HBAO", "PPMaterials", &at[0]),  ObjectRow("GodRays", "PPMaterials1", &at[1]),
      ObjectRow("HDR", "PPMaterials1", &at[2]),  ObjectRow("SSDO", "PPMaterials", &at[3]),
      ObjectRow("SSR", "PPMaterialSSR", &at[4]), ObjectRow("UnderWater", "PPMaterials", &at[5]),
      ObjectRow("PPAA", "PPMaterials", &at[6]),  ObjectRow("Rain", "PPMaterials", &at[7]),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Keeps the row order of PPEffectsConfigClass. Swapping SSDO and SSR here alone, for example,
// would offer the variable names of the SSR materials for the SSDO setting.
void PPEffectsSettingsClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  std::array<uint32_t, PPEffectsConfigClass::kEffectCount>& at = effect_index;
  // A step is stored as a position in the effect's materials class, so the default "0" stands for
  // its first variable.
  auto step = [](const char* name, const char* editor, uint32_t* index) {
    return ConfigVariable{.type = VariableType::kInteger,
                          .name = name,
                          .default_text = "0",
                          .editor_kind = editor,
                          .index = index};
  };
  static const ConfigVariable kRows[] = {
      step("HBAO", "combobox", &at[0]), step("GodRays", "", &at[1]),
      step("HDR", "", &at[2]),          step("SSDO", "combobox", &at[3]),
      step("SSR", "combobox", &at[4]),  step("UnderWater", "combobox", &at[5]),
      step("PPAA", "combobox", &at[6]), step("Rain", "combobox", &at[7]),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Neither `container` nor `context` is consulted: the answer depends on the project and `index`
// alone. If the materials class has variables A, B and C, the options are A = 0, B = 1 and C = 2.
bool PPEffectsSettingsClass::GetDynamicOptions(uint32_t index, const BaseContainer* container,
                                               const void* context,
                                               GenericArray<const ParmEnum*>& options) const {
  const BaseSource* config = SettingProfilesConfigClass::FindProjectConfig();
  const BaseContainer* effects = ObjectOf(config, SettingProfilesConfigClass::effects_index);
  // The effect configuration must line up with this class variable by variable.
  if (effects == nullptr || effects->GetClass() == nullptr ||
      effects->GetClass()->GetVariableCount() != GetVariableCount()) {
    // Nothing has been offered by this point, so a false answer leaves `options` as the caller
    // passed it.
    return false;
  }
  // The index belongs to this class but is applied to the effect configuration, which is why the
  // counts were compared above.
  const BaseContainer* materials = ObjectOf(effects, index);
  if (materials == nullptr || materials->GetClass() == nullptr) return false;
  const BaseClass* materials_class = materials->GetClass();
  DynamicOptionTable& table = EffectStepOptions();
  for (uint32_t k = 0; k < materials_class->GetVariableCount(); ++k) {
    // The value is the variable's position, so reordering variables in a materials class changes
    // what an already chosen step refers to.
    table.Offer(k, materials_class->GetVariable(k).name, static_cast<int32_t>(k), options);
  }
  return true;
}

// Fills the two slots that the option queries use on the container returned by FindProjectConfig.
void SettingProfilesConfigClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      ObjectRow("Effects", "PPEffectsConfig", &effects_index),
      {.type = VariableType::kObjectArray,
       .name = "OverallPresets",
       .editor_kind = "object",
       .object_class = "OverallSettingPreset",
       .index = &overall_presets_index},
  };
  RegisterConfigVariables<ModuleSettingsClass>(*this, registry, parent, kRows, &FindObjectClass);
}

// Walks from the project to its settings and then to the object found by variable name; a gap at
// any stage gives null. The result is a plain pointer, so the caller holds no reference through
// it.
const BaseSource* SettingProfilesConfigClass::FindProjectConfig() {
  const GameProject* project = GetGameProject();
  const PropertySet* settings = project ? project->GetGameProjectSettings() : nullptr;
  if (settings == nullptr) return nullptr;
  const BaseSource* config = GetObjectVariableAsSource(*settings, "SettingProfilesConfig");
  // The index slots below are those of this class (and of classes derived from it).
  if (config == nullptr || config->GetClass() == nullptr || !config->GetClass()->IsA(kClassHash)) {
    return nullptr;
  }
  return config;
}

// The default "-1" equals the value of the "Custom" option, so an untouched OverallQuality names
// no preset. PPQuality has no default text; EnsurePPQuality supplies its object.
void DisplayUserSettingsClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      ObjectRow("PPQuality", "PPEffectsSettings", &pp_quality_index),
      {.type = VariableType::kInteger,
       .name = "OverallQuality",
       .default_text = "-1",
       .editor_kind = "combobox",
       .index = &overall_quality_index},
  };
  RegisterConfigVariables<ModuleUserSettingsClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

// Record 0 holds "Custom", so preset k uses record k + 1 but keeps the value k. Two presets give
// records 0, 1 and 2 with values -1, 0 and 1.
bool DisplayUserSettingsClass::GetDynamicOptions(uint32_t index, const BaseContainer* container,
                                                 const void* context,
                                                 GenericArray<const ParmEnum*>& options) const {
  if (index != overall_quality_index) return false;
  const BaseSource* config = SettingProfilesConfigClass::FindProjectConfig();
  // Without a profile container not even "Custom" is offered.
  if (config == nullptr) return false;
  const GenericArray<ObjectRef>* presets = config->GetArray<VariableType::kObjectArray>(
      SettingProfilesConfigClass::overall_presets_index);
  DynamicOptionTable& table = OverallQualityOptions();
  table.Offer(0, "Custom", -1, options);
  // A missing array counts as zero presets: the answer is then "Custom" alone and still true.
  const uint32_t count = presets ? presets->Count() : 0;
  for (uint32_t k = 0; k < count; ++k) {
    const auto* preset = ItemCast<BaseResourceObject>((*presets)[k].Get());
    // An entry that is not a resource object is still offered, with an empty name, so the presets
    // after it keep their positions as values.
    const char* name = preset ? ResourceName::GetPath(preset->GetName()).c_str() : "";
    table.Offer(k + 1, name, static_cast<int32_t>(k), options);
  }
  return true;
}

RefPtr<BaseContainer> DisplayUserSettingsClass::CreateContainer(const ResourceName& name) {
  RefPtr<BaseContainer> container = BaseClass::CreateContainer(name);
  // A container with a name is returned as created; the one filled by loading gets the same
  // treatment in OnObjectLoaded.
  if (name.Get() == nullptr) EnsurePPQuality(container.Get());
  return container;
}

void DisplayUserSettingsClass::OnObjectLoaded(ContainerSerializeInput& adapter,
                                              BaseContainer* container,
                                              BaseContainer* parent) const {
  // Runs after loading so that a PPQuality object already set is kept and only a missing one is
  // created.
  EnsurePPQuality(container);
}

// Takes the class to create from the variable's declaration, not from a fixed class name. A second
// call changes nothing once the first has stored an object.
void DisplayUserSettingsClass::EnsurePPQuality(BaseContainer* container) {
  if (container == nullptr || container->GetClass() == nullptr) return;
  const BaseClass* container_class = container->GetClass();
  const uint32_t index = pp_quality_index;
  if (index >= container_class->GetVariableCount()) return;
  const VariableDecl& decl = container_class->GetVariable(index);
  // The type is checked before the slot is written as an object, and IsSet keeps existing choices
  // from being replaced by a fresh object.
  if (decl.type != VariableType::kObject || container->IsSet(index)) return;
  BaseClass* quality_class = decl.object_class;
  if (quality_class == nullptr) return;
  const ResourceName name = quality_class->NewObjectName();
  RefPtr<BaseContainer> quality = quality_class->CreateContainer(name);
  if (!quality) return;
  ObjectRef* slot = container->GetWritableValue<VariableType::kObject>(index);
  // If no writable slot is returned, the new object is not stored and the container stays without
  // one.
  if (slot != nullptr) *slot = ObjectRef(quality.Get());
}

}  // namespace tsr
