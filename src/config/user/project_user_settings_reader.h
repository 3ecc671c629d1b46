#pragma once
// The engine's view of the user settings, answered from the installed game project: the
// settings object of a module settings class inside the project's user settings, and one of
// its integer variables.
//
//   ProjectUserSettingsReader reader;
//   engine.user_settings = &reader;

#include <cstdint>

#include "system/core/engine.h"

namespace tsr {

class ProjectUserSettingsReader final : public UserSettingsReader {
 public:
  // False without a game project, user settings, a settings object of `class_hash`, or an
  // integer variable named `variable` in it.
  bool GetSettingsInt(uint32_t class_hash, const char* variable, int32_t& value) const override;
};

}  // namespace tsr
