/*
 * Declares the variables of two settings classes, one for the project and one for the user, as
 * constant tables handed to a shared registration helper. Each row points at a static index
 * member, which code reading the settings uses to find its variable, so one set of indexes serves
 * the whole process.
 */
#include "config/project/resource_manager_settings.h"

#include "config/support/config_variable_table.h"

namespace tsr {
namespace {

// The table below keeps pointing here, so the list needs static storage. New modes go before the
// closing empty entry; StreamMode's default text "2" selects ASYNC_ON_DEMAND.
const ParmEnumInteger kStreamModeOptions[] = {
    {"SYNC_LOAD", 0}, {"ASYNC_IMMED", 1}, {"ASYNC_ON_DEMAND", 2}, {}};

}  // namespace

void ResourceManagerSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                     const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "StreamMode",
       .default_text = "2",
       .editor_kind = "combobox",
       .description = "Mode of the resource streaming",
       .options = kStreamModeOptions,
       .index = &stream_mode_index},
      {.type = VariableType::kIntegerArray,
       .name = "MemoryBudgetMeshes",
       .editor_kind = "spinbox",
       .range_text = "1 4095 1",
       .description = "Megabytes of memory for every GeometricDetail setting",
       .index = &memory_budget_meshes_index},
      {.type = VariableType::kIntegerArray,
       .name = "MemoryBudgetTextures",
       .editor_kind = "spinbox",
       .range_text = "1 4095 1",
       .description = "Megabytes of memory for every TextureDetetail setting",
       .index = &memory_budget_textures_index},
  };
  RegisterConfigVariables<ModuleSettingsClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void ResourceManagerUserSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                         const BaseClass* parent) {
  // TextureDetail is a scalar that moves in steps of 0.1, while GeometricDetail takes whole steps,
  // giving the five settings 0 to 4.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kScalar,
       .name = "TextureDetail",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 4 0.1",
       .index = &texture_detail_index},
      {.type = VariableType::kInteger,
       .name = "GeometricDetail",
       .default_text = "2",
       .editor_kind = "spinbox",
       .range_text = "0 4 1",
       .index = &geometric_detail_index},
  };
  RegisterConfigVariables<ModuleUserSettingsClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

}  // namespace tsr
