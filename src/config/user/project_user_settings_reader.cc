/*
 * Looks up an integer user setting by walking from the game project to its user settings, then to
 * the module's settings object and the named variable. Each step can fail, and value is written
 * only on success, so a caller's preset default survives a false result.
 */
#include "config/user/project_user_settings_reader.h"

#include "config/project/game_project.h"
#include "config/user/user_settings.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"

namespace tsr {

bool ProjectUserSettingsReader::GetSettingsInt(uint32_t class_hash, const char* variable,
                                               int32_t& value) const {
  GameProject* project = GetGameProject();
  UserSettings* settings = project != nullptr ? project->GetUserSettings() : nullptr;
  if (settings == nullptr) return false;
  BaseContainer* module_settings = settings->FindSettingsByClassHash(class_hash);
  if (module_settings == nullptr || module_settings->GetClass() == nullptr) return false;
  const BaseClass& settings_class = *module_settings->GetClass();
  const uint32_t index = settings_class.FindVariable(variable);
  // Reading another kind of value as an integer would misread its storage.
  if (index >= settings_class.GetVariableCount() ||
      settings_class.GetVariable(index).type != VariableType::kInteger) {
    return false;
  }
  value = module_settings->GetInt(index);
  return true;
}

}  // namespace tsr
