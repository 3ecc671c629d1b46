/*
 * Fills the overall preset with copies of variables that other settings classes have already
 * declared. Registration walks a fixed table, finds each source class by hash and its variable by
 * name, and hands the pair to AddLinkedVariable, which registers the copy and records the link
 * back to its source. The sources have to be registered first, since a class or variable not found
 * is logged and left out.
 */
#include "config/quality/overall_setting_preset.h"

#include <string>

#include "config/support/config_variable_table.h"
#include "reflection/classes/class_registry.h"
#include "reflection/variables/variable_decl.h"
#include "system/log/log.h"

namespace tsr {
namespace {

struct LinkedVariable {
  uint32_t class_hash;       // of the source's descriptor class
  const char* source_class;  // its registered name
  const char* variable;
};

// Some source classes live in other parts of the engine, so they are found by
// their class hash and the variable by its name, at registration time.
constexpr LinkedVariable kLinkedVariables[] = {
    {ClassHash("ResourceManagerUserSettingsClass"), "ResourceManagerUserSettings",
     "GeometricDetail"},
    {ClassHash("ResourceManagerUserSettingsClass"), "ResourceManagerUserSettings", "TextureDetail"},
    {ClassHash("TerrainGenMaterialSettingsClass"), "TerrainGenMaterialSettings", "Detail"},
    {ClassHash("GrassMaterialSettingsClass"), "GrassMaterialSettings", "Distance"},
    {ClassHash("GrassMaterialSettingsClass"), "GrassMaterialSettings", "Lod"},
    {ClassHash("GrassMaterialSettingsClass"), "GrassMaterialSettings", "Quality"},
    {ClassHash("MaterialSystemUserSettingsClass"), "MaterialSystemUserSettings", "TextureFilter"},
    {ClassHash("GraphicsQualitySettingsClass"), "GraphicsQualitySettings",
     "ObjectDrawDistanceScale"},
    {ClassHash("VideoUserSettingsClass"), "VideoUserSettings", "Fsaa"},
    {ClassHash("VideoUserSettingsClass"), "VideoUserSettings", "Atoc"},
    {ClassHash("VideoUserSettingsClass"), "VideoUserSettings", "DistantShadowsQuality"},
    {ClassHash("VideoUserSettingsClass"), "VideoUserSettings", "EnvironmentQuality"},
    {ClassHash("VideoUserSettingsClass"), "VideoUserSettings", "RenderFormat"},
    {ClassHash("PipelineUserSettingsClass"), "PipelineUserSettings", "ShadowQuality"},
    {ClassHash("DisplayUserSettingsClass"), "DisplayUserSettings", "PPQuality"},
};

// Gives null for a null registry, an unknown hash or an entry that fails the IsA check, so the
// caller has one case to handle.
BaseClass* FindSourceClass(ClassRegistry* registry, uint32_t class_hash) {
  BaseClass* found = registry != nullptr ? registry->FindByClassHash(class_hash) : nullptr;
  return found != nullptr && found->IsA(BaseClass::kClassHash) ? found : nullptr;
}

}  // namespace

void OverallSettingPresetClass::RegisterVariables(ClassRegistry* registry,
                                                  const BaseClass* parent) {
  if (parent == nullptr) {
    BaseClass::RegisterVariables(registry, nullptr);
  } else if (InheritVariables(parent)) {
    return;
  }
  for (const LinkedVariable& linked : kLinkedVariables) {
    BaseClass* source = FindSourceClass(registry, linked.class_hash);
    if (source == nullptr) {
      LogPrintf(ERROR, ENGINE, "OverallSettingPreset: source class \"%s\" of \"%s\" not found",
                linked.source_class, linked.variable);
      // Skipping a row moves the later copies down by one: without "Atoc", "DistantShadowsQuality"
      // takes the index "Atoc" would have had. Match copies to sources through the links, not
      // through table positions.
      continue;
    }
    const uint32_t source_index = source->FindVariable(linked.variable);
    if (source_index == kNotFound) {
      LogPrintf(ERROR, ENGINE, "OverallSettingPreset: \"%s\" declares no \"%s\"",
                linked.source_class, linked.variable);
      continue;
    }
    AddLinkedVariable(source, source_index);
  }
}

// Needs a non-null class and an index valid in it; RegisterVariables checks both before the call.
uint32_t OverallSettingPresetClass::AddLinkedVariable(BaseClass* source_class,
                                                      uint32_t source_index) {
  const VariableDecl& source = source_class->GetVariable(source_index);
  // Works on a copy so that the changes below leave the source class's own declaration as it was.
  VariableDecl copy(source);
  // The copy keeps the value's shape and texts, not the source's object class.
  copy.object_class = nullptr;
  std::string description =
      std::string(source_class->GetName()) + "." + (source.name != nullptr ? source.name : "");
  if (source.description != nullptr && source.description[0] != '\0') {
    description += ": ";
    description += source.description;
  }
  // The string is local and its buffer dies on return, so the declaration takes the pointer that
  // KeepDeclarationText gives back.
  copy.description = KeepDeclarationText(description.c_str());
  const uint32_t index = RegisterVariableCopy(copy);
  // Recorded last because the copy's index is known only once it is registered. The link holds a
  // plain pointer, so the source class has to outlive its use.
  links_.Push(Link{static_cast<int32_t>(index), source_class, static_cast<int32_t>(source_index)});
  return index;
}

}  // namespace tsr
